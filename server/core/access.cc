#include "core/access.h"

#include <map>

#include "core/request_origin.h"
#include "core/sessions.h"

namespace vantorel {
namespace {

// Collections that need more than a login to write.
const std::map<std::string, int, std::less<>>& roleFloors() {
  static const std::map<std::string, int, std::less<>> floors = {
      {"users", 3},  {"paylinks", 3}, {"meta", 2},     {"ledgers", 2},
      {"vouchers", 2}, {"bankrec", 2}, {"bankstmt", 2}, {"counters", 2},
  };
  return floors;
}

}  // namespace

Response loginRequired() { return errorReply(401, "login", "Please log in"); }

RouteFn withLogin(SessionRouteFn fn) {
  return [fn = std::move(fn)](App& app, const Request& req) {
    auto s = sessionOf(app, req);
    if (!s) return loginRequired();
    return fn(app, req, *s);
  };
}

std::optional<Response> writeCheck(const std::string& c, const Session& who, WriteOp op) {
  if (c.rfind("b_", 0) == 0) {
    return errorReply(403, "branch", "Bills of other branches can only be changed at that branch");
  }
  // Only the server writes the activity log.
  if (c == "audit") return errorReply(403, "role", "The activity log cannot be changed");
  // Bill numbers move only through /api/counter: a lowered series would let
  // the next bill replace a stored one. Clearing all data may delete them.
  if (c == "counters" && op != WriteOp::del) {
    return errorReply(403, "role", "Bill numbers can only move forward");
  }
  auto floor = roleFloors().find(c);
  if (floor != roleFloors().end() && roleRank(who.Role) < floor->second) {
    return errorReply(403, "role", "You don't have permission for this");
  }
  return std::nullopt;
}

std::optional<Response> crossSiteCheck(const Request& req) {
  if (originAllowed(req)) return std::nullopt;
  return errorReply(403, "origin", "Requests from another web site are not allowed");
}

}  // namespace vantorel
