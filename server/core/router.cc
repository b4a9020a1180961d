/*
 * Holds and runs the route table. Exact paths live in a map, where adding a path again replaces
 * its handler; prefixes are kept in a list and tried in the order they were added, so the first
 * prefix that matches wins. dispatch tries exact paths, then prefixes, then static files.
 */
#include "core/router.h"

#include "core/backups.h"
#include "core/batch_route.h"
#include "core/config_route.h"
#include "core/data_routes.h"
#include "core/events_route.h"
#include "core/log.h"
#include "core/login_routes.h"
#include "core/state_route.h"
#include "core/static_files.h"
#include "core/system_routes.h"
#include "print/print_routes.h"

namespace vantorel {

void Router::add(const std::string& path, RouteFn fn) { exact_[path] = std::move(fn); }

void Router::addPrefix(const std::string& prefix, RouteFn fn) {
  prefixes_.emplace_back(prefix, std::move(fn));
}

Response Router::dispatch(App& app, const Request& req) const {
  try {
    if (auto it = exact_.find(req.path); it != exact_.end()) return it->second(app, req);
    for (const auto& [prefix, fn] : prefixes_) {
      // rfind at position 0 is a starts-with test.
      if (req.path.rfind(prefix, 0) == 0) return fn(app, req);
    }
    return serveStatic(req);
  } catch (const std::exception& e) {
    logLine("request " + req.path + " failed: " + e.what());
    return errorReply(500, "internal", "Something went wrong on the main computer. Please try again.");
  }
}

Router buildRouter() {
  Router r;
  addSystemRoutes(r);
  addLoginRoutes(r);
  addStateRoute(r);
  addDataRoutes(r);
  addBatchRoutes(r);
  addEventsRoute(r);
  addConfigRoute(r);
  addBackupRoutes(r);
  addPrintRoutes(r);
  return r;
}

}  // namespace vantorel
