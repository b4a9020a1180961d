// Where a request comes from: the checks behind the routes that only this
// computer may use, and those that change state without a login.
#pragma once

#include "core/http.h"

namespace vantorel {

// The remote address is a loopback address (127.0.0.0/8 or ::1).
bool isLocal(const Request& req);
// The Host header names localhost or a loopback address, so that a page
// reached through a rebound name cannot use the local-only routes.
bool hostIsLoopback(const Request& req);
// isLocal and hostIsLoopback together.
bool isLocalRequest(const Request& req);
// False when an Origin header is present and names another origin than the
// one the request was sent to (scheme http, the Host header).
bool originAllowed(const Request& req);

}  // namespace vantorel
