// The login check and the write check that the routes share.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/router.h"
#include "core/session.h"

namespace vantorel {

// A route that runs only with a session; tests call it with one directly.
using SessionRouteFn = std::function<Response(App&, const Request&, const Session&)>;

// 401 {"error": "login", "message": "Please log in"}.
Response loginRequired();
// Wraps fn in the login check.
RouteFn withLogin(SessionRouteFn fn);

enum class WriteOp { put, patch, del, inc };

// Refuses a write the caller's role may not make to collection c:
// branch copies ("b_…") and the activity log for everyone, counters except
// deleting them, and the collections whose role floor is above the caller.
std::optional<Response> writeCheck(const std::string& c, const Session& who, WriteOp op);

// For routes that change state without a login: refuse a request whose
// Origin header names another site than the one it was sent to.
std::optional<Response> crossSiteCheck(const Request& req);

}  // namespace vantorel
