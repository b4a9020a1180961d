/*
 * Keeps login sessions in App::sess under App::sessMu and rewrites the whole table to
 * sessions.json through saveLocked after each change. createSession, dropSession and sessionOf's
 * removal of a gone or blocked user's session all save while holding the lock; loadSessions fills
 * the table once at start-up. Seen travels to the file through formatSeen as local time with its
 * UTC offset and comes back through parseSeen. sessionOf updates Seen in memory only, so the file
 * picks it up at the next save.
 */
#include "core/sessions.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "core/pins.h"
#include "store/oplog.h"

namespace vantorel {
namespace {

std::string sessionsPath(const App& app) { return app.dataDir + "/sessions.json"; }

// Gives an empty string when the key is missing or its value is not text.
std::string textField(const Doc& d, const char* key) {
  const json::value* v = d.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// REQUIRES: app.sessMu held. A failed write is ignored: the session still
// works until the program restarts.
void saveLocked(App& app) {
  json::object all;
  for (const auto& [token, s] : app.sess) {
    all[token] = json::object{{"UserID", s.UserID}, {"Role", s.Role}, {"Name", s.Name},
                              {"Seen", formatSeen(s.Seen)}};
  }
  std::string path = sessionsPath(app);
  (void)writeFileAtomic(path, toJson(all));
  ::chmod(path.c_str(), 0600);
}

}  // namespace

std::string formatSeen(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Splitting whole microseconds handles times before 1970: -1.5 s is -1500000 µs, giving secs -1
  // and frac -500000, which the fix-up below turns into secs -2 and frac 500000.
  auto us = duration_cast<microseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(us / 1000000);
  long frac = static_cast<long>(us % 1000000);
  if (frac < 0) {
    frac += 1000000;
    --secs;
  }
  std::tm tm{};
  ::localtime_r(&secs, &tm);
  // tm_gmtoff is seconds east of UTC: 19800 prints as "+05:30", since 19800/3600 is 5 and
  // (19800/60)%60 is 30.
  long off = tm.tm_gmtoff;
  char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06ld%c%02ld:%02ld", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, frac, sign, off / 3600,
                (off / 60) % 60);
  return buf;
}

std::optional<std::chrono::system_clock::time_point> parseSeen(const std::string& text) {
  std::tm tm{};
  int consumed = 0;
  // %n stores the count of characters read without adding to the return value, so 6 means every
  // date and time field was read.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 6) {
    return std::nullopt;
  }
  // tm keeps years from 1900 and months from 0; timegm below reads the fields as UTC.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  size_t i = static_cast<size_t>(consumed);
  double frac = 0;
  // Any number of fraction digits is read, so nine digits parse too; the result is rounded to
  // microseconds at the end.
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) frac += (text[i] - '0') * scale;
  }
  long offset = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    int h = 0, m = 0;
    if (std::sscanf(text.c_str() + i + 1, "%2d:%2d", &h, &m) != 2) return std::nullopt;
    // "18:05:09+05:30" gives an offset of 19800 s, which is subtracted from the fields read as
    // UTC, giving 12:35:09 UTC.
    offset = (h * 3600L + m * 60L) * (text[i] == '-' ? -1 : 1);
  } else if (i >= text.size() || text[i] != 'Z') {
    return std::nullopt;
  }
  std::time_t utc = ::timegm(&tm) - offset;
  return std::chrono::system_clock::from_time_t(utc) +
         std::chrono::microseconds(static_cast<long long>(frac * 1e6 + 0.5));
}

std::optional<Session> sessionOf(App& app, const Request& req) {
  std::string token = req.header("X-Token");
  if (token.empty() && req.path == "/api/events") token = req.param("t");
  if (token.empty()) return std::nullopt;
  // The lock stays held across the store lookup, so the session cannot be dropped in between.
  std::lock_guard lock(app.sessMu);
  auto it = app.sess.find(token);
  if (it == app.sess.end()) return std::nullopt;
  auto user = app.store->Get("users", it->second.UserID);
  const json::value* active = user ? user->if_contains("active") : nullptr;
  // Only an explicit "active": false blocks a user; a missing or non-boolean field counts as
  // active.
  if (!user || (active && active->is_bool() && !active->get_bool())) {
    app.sess.erase(it);
    saveLocked(app);
    return std::nullopt;
  }
  // Role and name are taken from the current user record on every call, and a copy of the session
  // is returned.
  it->second.Role = textField(*user, "role");
  it->second.Name = textField(*user, "name");
  it->second.Seen = std::chrono::system_clock::now();
  return it->second;
}

std::string createSession(App& app, const std::string& userId, const std::string& role,
                          const std::string& name) {
  // The token is drawn before the lock is taken, so a failing random source throws without
  // touching the table.
  std::string token = randToken();
  std::lock_guard lock(app.sessMu);
  app.sess[token] = Session{userId, role, name, std::chrono::system_clock::now()};
  saveLocked(app);
  return token;
}

void dropSession(App& app, const std::string& token) {
  std::lock_guard lock(app.sessMu);
  // Erasing an unknown token changes nothing, but the file is still rewritten.
  app.sess.erase(token);
  saveLocked(app);
}

void loadSessions(App& app) {
  auto text = readFile(sessionsPath(app));
  if (!text) return;
  auto v = parseJson(*text);
  if (!v || !v->is_object()) return;
  std::lock_guard lock(app.sessMu);
  for (const auto& kv : v->get_object()) {
    if (!kv.value().is_object()) continue;
    const auto& o = kv.value().get_object();
    Session s{textField(o, "UserID"), textField(o, "Role"), textField(o, "Name"),
              parseSeen(textField(o, "Seen")).value_or(std::chrono::system_clock::now())};
    if (s.UserID.empty()) continue;
    app.sess[std::string(kv.key())] = std::move(s);
  }
}

}  // namespace vantorel
