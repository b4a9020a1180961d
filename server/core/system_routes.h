// Routes about the program itself: ping, quitting.
#pragma once

#include "core/router.h"
#include "core/session.h"

namespace vantorel {

void addSystemRoutes(Router& r);

Response pingRoute(App& app, const Request& req);
// A local POST closes the quit signal after the reply.
Response shutdownLocalRoute(App& app, const Request& req);
// A manager or owner at this computer closes the quit signal after the reply.
Response quitRoute(App& app, const Request& req, const Session& who);

}  // namespace vantorel
