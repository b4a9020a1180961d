// The generic document routes through which the client reads and writes
// every shop record: doc, query, put, patch, del, inc and counter. Each runs
// after the login check; writes pass the write check, the rules for users,
// and are entered in the activity log.
#pragma once

#include "core/router.h"
#include "core/session.h"

namespace vantorel {

void addDataRoutes(Router& r);

Response docRoute(App& app, const Request& req, const Session& who);
Response queryRoute(App& app, const Request& req, const Session& who);
Response putRoute(App& app, const Request& req, const Session& who);
Response patchRoute(App& app, const Request& req, const Session& who);
Response delRoute(App& app, const Request& req, const Session& who);
Response incRoute(App& app, const Request& req, const Session& who);
Response counterRoute(App& app, const Request& req, const Session& who);

}  // namespace vantorel
