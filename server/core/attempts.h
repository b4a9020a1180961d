// Limits on wrong PINs, kept in App::fails under App::failMu (memory only).
// Logins count per user id in a 60-second window; the other checks count
// under "#" + their key in a 10-minute window, so the two never mix.
#pragma once

#include <string>

#include "core/app.h"

namespace vantorel {

// Fewer than 5 failures of "#" + key in the last 600 seconds.
bool allowAttempt(App& app, const std::string& key);
void failAttempt(App& app, const std::string& key);

// 5 or more wrong PINs for this user id in the last 60 seconds.
bool loginLocked(App& app, const std::string& userId);
void loginFailed(App& app, const std::string& userId);

}  // namespace vantorel
