// The route table: exact paths, plus prefixes ("/render/") that take
// everything below them; anything else is a static file of the client.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/http.h"

namespace vantorel {

using RouteFn = std::function<Response(App&, const Request&)>;

class Router {
 public:
  void add(const std::string& path, RouteFn fn);
  void addPrefix(const std::string& prefix, RouteFn fn);
  // Runs the matching route; one catch turns anything unexpected into a 500
  // JSON error.
  Response dispatch(App& app, const Request& req) const;

 private:
  std::map<std::string, RouteFn> exact_;
  std::vector<std::pair<std::string, RouteFn>> prefixes_;
};

// Every route of the program.
Router buildRouter();

}  // namespace vantorel
