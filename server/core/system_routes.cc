#include "core/system_routes.h"

#include "core/request_origin.h"

namespace vantorel {

Response pingRoute(App&, const Request&) {
  return jsonReply(json::object{{"app", "vantorel"}, {"version", kVersion}});
}

Response shutdownLocalRoute(App& app, const Request& req) {
  if (req.method != "POST" || !isLocalRequest(req) || !originAllowed(req)) {
    return errorReply(403, "local", "not allowed");
  }
  Response r = jsonReply(json::object{{"ok", true}});
  r.after = [&app] { app.shutdown(); };
  return r;
}

void addSystemRoutes(Router& r) {
  r.add("/api/ping", pingRoute);
  r.add("/api/shutdown-local", shutdownLocalRoute);
  // Quitting needs a manager's or owner's login; until logins exist nobody
  // has one.
  r.add("/api/quit", [](App&, const Request&) { return errorReply(401, "login", "Please log in"); });
}

}  // namespace vantorel
