// Logins and PINs: first setup, login, logout, PIN change, PIN approval and
// the owner PIN reset on the main computer.
#pragma once

#include <string>

#include "core/router.h"
#include "core/session.h"

namespace vantorel {

void addLoginRoutes(Router& r);

Response setupRoute(App& app, const Request& req);
Response loginRoute(App& app, const Request& req);
Response logoutRoute(App& app, const Request& req);
Response pinRoute(App& app, const Request& req, const Session& who);
Response pinCheckRoute(App& app, const Request& req, const Session& who);
Response pinResetRoute(App& app, const Request& req);

// The recovery code check of a PIN reset: kind "nobackup" when online backup
// was never turned on here, "code" when the code is wrong.
Status checkRecoveryCode(App& app, const std::string& code);
// Gives the owner a new salt and PIN and records the reset in the activity
// log; owner is the stored document (an added id key is ignored).
Status resetOwnerPin(App& app, const std::string& ownerId, const Doc& owner, const std::string& pin);

}  // namespace vantorel
