/*
 * Counts wrong PINs per key in App::fails, holding failMu for the whole of each call. Each check
 * first drops times older than its window, so only recent failures are counted. For example, after
 * five failAttempt calls for "till" within ten minutes, allowAttempt("till") returns false until
 * the oldest of them is more than 600 seconds old.
 */
#include "core/attempts.h"

#include <algorithm>

namespace vantorel {
namespace {

using Clock = std::chrono::steady_clock;

// Drops the key's failures older than window and returns how many remain.
// REQUIRES: app.failMu held.
size_t recentLocked(App& app, const std::string& key, Clock::duration window) {
  auto it = app.fails.find(key);
  if (it == app.fails.end()) return 0;
  auto cutoff = Clock::now() - window;
  auto& times = it->second;
  times.erase(std::remove_if(times.begin(), times.end(), [&](auto t) { return t < cutoff; }), times.end());
  size_t n = times.size();
  // Erasing the emptied entry stops keys that no longer fail from piling up in the map.
  if (n == 0) app.fails.erase(it);
  return n;
}

}  // namespace

bool allowAttempt(App& app, const std::string& key) {
  std::lock_guard lock(app.failMu);
  return recentLocked(app, "#" + key, std::chrono::seconds(600)) < 5;
}

void failAttempt(App& app, const std::string& key) {
  std::lock_guard lock(app.failMu);
  app.fails["#" + key].push_back(Clock::now());
}

bool loginLocked(App& app, const std::string& userId) {
  std::lock_guard lock(app.failMu);
  return recentLocked(app, userId, std::chrono::seconds(60)) >= 5;
}

void loginFailed(App& app, const std::string& userId) {
  std::lock_guard lock(app.failMu);
  app.fails[userId].push_back(Clock::now());
}

}  // namespace vantorel
