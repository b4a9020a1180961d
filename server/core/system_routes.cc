/*
 * Registers the routes about the program itself: an unauthenticated ping naming the app and its
 * version, and two ways to shut the program down.
 */
#include "core/system_routes.h"

#include "core/access.h"
#include "core/request_origin.h"

namespace vantorel {

Response pingRoute(App&, const Request&) {
  return jsonReply(json::object{{"app", "vantorel"}, {"version", kVersion}});
}

Response shutdownLocalRoute(App& app, const Request& req) {
  // Only a POST from this computer with an allowed origin may shut down; anything else gets 403.
  if (req.method != "POST" || !isLocalRequest(req) || !originAllowed(req)) {
    return errorReply(403, "local", "not allowed");
  }
  Response r = jsonReply(json::object{{"ok", true}});
  // Shutdown runs from r.after, so the reply is built and returned first.
  r.after = [&app] { app.shutdown(); };
  return r;
}

Response quitRoute(App& app, const Request& req, const Session& who) {
  // Both a role rank of at least 2 and a request from this computer are required.
  if (roleRank(who.Role) < 2 || !isLocalRequest(req)) {
    return errorReply(403, "role", "Close the program from the main computer");
  }
  Response r = jsonReply(json::object{{"ok", true}});
  r.after = [&app] { app.shutdown(); };
  return r;
}

void addSystemRoutes(Router& r) {
  r.add("/api/ping", pingRoute);
  r.add("/api/shutdown-local", shutdownLocalRoute);
  r.add("/api/quit", withLogin(quitRoute));
}

}  // namespace vantorel
