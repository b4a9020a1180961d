// /api/batch: several writes that stand or fall together, such as a bill with
// its stock, balance and points movements, sent again safely under one key.
#pragma once

#include "core/router.h"
#include "core/session.h"

namespace vantorel {

Response batchRoute(App& app, const Request& req, const Session& who);
void addBatchRoutes(Router& r);

}  // namespace vantorel
