/*
 * HTTP handlers for accounts and PINs, registered by addLoginRoutes. Each parses the JSON body
 * with Body, so keys match in any case, reads users from app.store and answers with errorReply
 * kinds the client can test. Wrong PIN guesses are counted through loginFailed or failAttempt
 * under per-purpose keys. PINs are stored only as a fresh salt plus hashPin of it. setupRoute and
 * pinResetRoute also run crossSiteCheck.
 */
#include "core/login_routes.h"

#include "core/access.h"
#include "core/activity_log.h"
#include "core/attempts.h"
#include "core/pins.h"
#include "core/request_origin.h"
#include "core/sessions.h"
#include "core/user_rules.h"

namespace vantorel {
namespace {

// Strips ASCII whitespace at both ends; input that is all whitespace gives an empty string.
std::string trim(const std::string& s) {
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// A string field of a stored document, or empty when it is absent or not a string.
std::string textField(const Doc& d, const char* key) {
  const json::value* v = d.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

json::object me(const std::string& id, const std::string& name, const std::string& role) {
  return json::object{{"id", id}, {"name", name}, {"role", role}};
}

// True for the empty string, so callers check the length as well.
bool allDigits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Makes a new salt on every change, so the stored hash changes even when the same PIN is set
// again. A user who is gone comes back as a missing status, which pinRoute turns into 404.
Status setPin(App& app, const std::string& userId, const std::string& pin) {
  std::string salt = newSalt();
  return app.store->patch("users", userId, Doc{{"salt", salt}, {"pinHash", hashPin(salt, pin)}});
}

}  // namespace

// Creates the first user, always an owner, and logs them in. Here the only requirements are a
// non-blank name and a PIN of at least 4 characters. The id is made before the lock. Once any user
// exists, the answer is 409.
Response setupRoute(App& app, const Request& req) {
  if (auto refused = crossSiteCheck(req)) return *refused;
  auto body = Body::parse(req.body);
  std::string name = body ? body->str("name") : "";
  std::string pin = body ? body->str("pin") : "";
  if (!body || trim(name).empty() || pin.size() < 4) {
    return errorReply(400, "bad", "Enter your name and a PIN of at least 4 digits");
  }
  std::string id = "u" + randToken().substr(0, 10);
  {
    // Checked and created under one lock: two setups at once make one owner.
    std::lock_guard lock(app.usersMu);
    if (app.store->Count("users") > 0) return errorReply(409, "exists", "Already set up");
    std::string salt = newSalt();
    Doc owner{{"name", trim(name)}, {"role", "owner"},         {"active", true},
              {"salt", salt},       {"pinHash", hashPin(salt, pin)}, {"createdAt", nowMs()}};
    if (Status s = app.store->put("users", id, owner); !s) return errorReply(500, "disk", s.message());
  }
  std::string token = createSession(app, id, "owner", name);
  return jsonReply(json::object{{"token", token}, {"me", me(id, name, "owner")}});
}

// The lock is checked before the lookup. Only a wrong PIN for an existing active user calls
// loginFailed, so unknown or inactive ids answer 403 without being counted.
Response loginRoute(App& app, const Request& req) {
  auto body = Body::parse(req.body);
  if (!body) return errorReply(400, "bad", "bad request");
  std::string id = body->str("id");
  std::string pin = body->str("pin");
  if (loginLocked(app, id)) return errorReply(429, "locked", "Too many wrong PINs. Wait one minute.");
  auto user = app.store->Get("users", id);
  if (!user || !userActive(*user)) return errorReply(403, "nouser", "User not found");
  if (!pinMatches(*user, pin)) {
    loginFailed(app, id);
    return errorReply(403, "pin", "Wrong PIN");
  }
  std::string role = textField(*user, "role");
  std::string name = textField(*user, "name");
  std::string token = createSession(app, id, role, name);
  return jsonReply(json::object{{"token", token}, {"me", me(id, name, role)}});
}

// Drops the session named by the X-Token header and answers ok whatever the token.
Response logoutRoute(App& app, const Request& req) {
  dropSession(app, req.header("X-Token"));
  return jsonReply(json::object{{"ok", true}});
}

// Changing one's own PIN needs the right oldPin unless the caller is an owner. Changing someone
// else's needs the owner role. The lookup comes before the role check, so an unknown id gives 404
// even to a cashier.
Response pinRoute(App& app, const Request& req, const Session& who) {
  auto body = Body::parse(req.body);
  if (!body) return errorReply(400, "bad", "bad request");
  std::string userId = body->str("userId");
  std::string pin = body->str("pin");
  if (pin.size() < 4) return errorReply(400, "bad", "PIN must be at least 4 digits");
  auto user = app.store->Get("users", userId);
  if (!user) return errorReply(404, "missing", "User not found");
  if (userId == who.UserID) {
    if (who.Role != "owner" && !pinMatches(*user, body->str("oldPin"))) {
      return errorReply(403, "pin", "Current PIN is wrong");
    }
  } else if (who.Role != "owner") {
    return errorReply(403, "role", "Only the owner can set other people's PIN");
  }
  if (Status s = setPin(app, userId, pin); !s) {
    if (s.isMissing()) return errorReply(404, "missing", "User not found");
    return errorReply(500, "disk", s.message());
  }
  return jsonReply(json::object{{"ok", true}});
}

// Lets another person approve an action with their PIN. Attempts are limited per approver under
// "approve:<id>", checked before the lookup, and only a wrong PIN counts. The approver must be
// active with a role rank of at least 2, which the tests show admits a manager and refuses a
// cashier.
Response pinCheckRoute(App& app, const Request& req, const Session&) {
  auto body = Body::parse(req.body);
  if (!body) return errorReply(400, "bad", "bad request");
  std::string id = body->str("id");
  std::string key = "approve:" + id;
  if (!allowAttempt(app, key)) return errorReply(429, "wait", "Too many wrong PINs. Wait 10 minutes.");
  auto user = app.store->Get("users", id);
  if (!user || !userActive(*user) || roleRank(textField(*user, "role")) < 2) {
    return errorReply(403, "role", "Only the owner or a manager can allow this");
  }
  if (!pinMatches(*user, body->str("pin"))) {
    failAttempt(app, key);
    return errorReply(403, "pin", "Wrong PIN");
  }
  return jsonReply(json::object{{"ok", true}, {"name", textField(*user, "name")}});
}

Status checkRecoveryCode(App&, const std::string&) {
  // The code is checked against the shop id and backup secret that the cloud
  // link saves when online backup is turned on. Until this computer has a
  // cloud link there is no backup secret, hence no code that could match.
  return Status::error("nobackup",
                       "Online backup was never turned on here, so there is no recovery code for this computer.");
}

// The session only labels the actor in the audit entry. The entry carries just the owner's name,
// or an empty one when the document has none.
Status resetOwnerPin(App& app, const std::string& ownerId, const Doc& owner, const std::string& pin) {
  if (Status s = setPin(app, ownerId, pin); !s) return s;
  Session who{ownerId, "owner", "Owner PIN reset (recovery code)", std::chrono::system_clock::now()};
  Doc named{{"name", owner.contains("name") ? owner.at("name") : json::value("")}};
  audit(app, who, "pin-reset", "users", ownerId, nullptr, &named);
  return Status();
}

// Every check runs before the code. In order: method, local machine, cross-site origin, the shared
// "pinreset" attempt limit, then a PIN of 4 to 8 digits. Only a wrong code (kind "code") counts
// against the limit.
Response pinResetRoute(App& app, const Request& req) {
  if (req.method != "POST") return errorReply(405, "method", "POST only");
  if (!isLocalRequest(req)) {
    return errorReply(403, "local",
                      "The owner PIN can only be reset on the main computer (where Vantorel is installed).");
  }
  if (auto refused = crossSiteCheck(req)) return *refused;
  if (!allowAttempt(app, "pinreset")) {
    return errorReply(429, "wait", "Too many wrong tries. Wait 10 minutes and try again.");
  }
  auto body = Body::parse(req.body);
  if (!body) return errorReply(400, "bad", "bad request");
  std::string pin = body->str("pin");
  if (pin.size() < 4 || pin.size() > 8 || !allDigits(pin)) {
    return errorReply(400, "bad", "The new PIN must be 4 to 8 digits");
  }
  // Active owners, sorted by name. With no userId the first of them becomes the target, but two or
  // more owners are refused as ambiguous after the 404 check. A given userId must match an active
  // owner's id field.
  std::vector<Doc> owners;
  for (auto& u : app.store->Query("users", {Where{"role", "==", "owner"}}, "name", false, 0)) {
    if (userActive(u)) owners.push_back(std::move(u));
  }
  std::string userId = body->str("userId");
  const Doc* target = nullptr;
  for (const auto& o : owners) {
    if (userId.empty() || textField(o, "id") == userId) {
      target = &o;
      break;
    }
  }
  if (!target) return errorReply(404, "missing", "Owner not found");
  if (owners.size() >= 2 && userId.empty()) return errorReply(400, "which", "Choose which owner");
  if (body->str("mode") != "recovery") return errorReply(400, "bad", "Unknown reset method");
  if (Status s = checkRecoveryCode(app, body->str("code")); !s) {
    if (s.kind() == "code") failAttempt(app, "pinreset");
    return errorReply(400, s.kind(), s.message());
  }
  std::string ownerId = textField(*target, "id");
  if (Status s = resetOwnerPin(app, ownerId, *target, pin); !s) return errorReply(500, "disk", s.message());
  return jsonReply(json::object{{"ok", true}, {"name", textField(*target, "name")}});
}

// withLogin supplies the caller's Session to the routes that need a login; setup, login, logout
// and pin-reset run without one.
void addLoginRoutes(Router& r) {
  r.add("/api/setup", setupRoute);
  r.add("/api/login", loginRoute);
  r.add("/api/logout", logoutRoute);
  r.add("/api/pin", withLogin(pinRoute));
  r.add("/api/pin-check", withLogin(pinCheckRoute));
  r.add("/api/pin-reset", pinResetRoute);
}

}  // namespace vantorel
