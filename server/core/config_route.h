// The computer's own settings through /api/config (owner only).
#pragma once

#include "core/router.h"
#include "core/session.h"

namespace vantorel {

void addConfigRoute(Router& r);

Response configRoute(App& app, const Request& req, const Session& who);

// Writes config.json from the record in memory. REQUIRES: app.cfgMu held.
Status saveConfigLocked(App& app);

}  // namespace vantorel
