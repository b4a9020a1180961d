// Routes about the program itself: ping, quitting.
#pragma once

#include "core/router.h"

namespace vantorel {

void addSystemRoutes(Router& r);

Response pingRoute(App& app, const Request& req);
// A local POST closes the quit signal after the reply.
Response shutdownLocalRoute(App& app, const Request& req);

}  // namespace vantorel
