// The start-up state the client reads first (/api/state), answered without
// a login.
#pragma once

#include <string>
#include <vector>

#include "core/router.h"

namespace vantorel {

void addStateRoute(Router& r);

Response stateRoute(App& app, const Request& req);

// "http://<address>:<port>/" for every IPv4 address of every interface that
// is up and not loopback, link-local addresses left out, in the system's order.
std::vector<std::string> lanURLs(int port);

// {shopName, logo, todayBills} for the login screen.
json::object welcome(App& app);

}  // namespace vantorel
