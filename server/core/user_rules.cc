/*
 * Checks users written through the data API before the write: PIN fields in the request are
 * dropped, a put keeps the stored salt and hash, and a change that would leave no active owner is
 * refused with a 400 "owner" error. keepAnOwner compares the stored document with the one the
 * write would produce.
 */
#include "core/user_rules.h"

namespace vantorel {
namespace {

bool isActiveOwner(const Doc& user) {
  const json::value* role = user.if_contains("role");
  return role && role->is_string() && role->get_string() == "owner" && userActive(user);
}

// An active owner would stop being one while no other active owner exists.
std::optional<Response> keepAnOwner(App& app, const std::optional<Doc>& stored, const Doc& next) {
  // The stored user is itself counted by ownerCount, so a count below two means it is the only
  // active owner; demoting or deactivating it is refused, while an owner with another active owner
  // beside it may change.
  if (stored && isActiveOwner(*stored) && !isActiveOwner(next) && ownerCount(app) < 2) {
    return errorReply(400, "owner", "There must be at least one owner");
  }
  return std::nullopt;
}

}  // namespace

bool userActive(const Doc& user) {
  const json::value* active = user.if_contains("active");
  // Only an explicit false makes a user inactive; a missing or non-boolean active counts as
  // active.
  return !(active && active->is_bool() && !active->get_bool());
}

int ownerCount(App& app) {
  int n = 0;
  app.store->Read([&](const Table& t) {
    auto col = t.find("users");
    if (col == t.end()) return;
    for (const auto& [id, user] : col->second) n += isActiveOwner(user);
  });
  return n;
}

void hidePinFields(Doc& d) {
  d.erase("pinHash");
  d.erase("salt");
}

std::optional<Response> userPutRule(App& app, const std::string& id, Doc& d) {
  hidePinFields(d);
  auto stored = app.store->Get("users", id);
  if (stored) {
    // A new user gets no PIN fields here; an existing one keeps its stored PIN.
    for (const char* key : {"salt", "pinHash"}) {
      if (const json::value* v = stored->if_contains(key)) d[key] = *v;
    }
  }
  return keepAnOwner(app, stored, d);
}

std::optional<Response> userPatchRule(App& app, const std::string& id, Doc& partial) {
  hidePinFields(partial);
  auto stored = app.store->Get("users", id);
  if (!stored) return std::nullopt;  // the patch itself answers "Record not found"
  // The patch is applied to a copy, so the owner check sees the user as it would be after the
  // write.
  Doc next = cloneDoc(*stored);
  mergeInto(next, partial);
  return keepAnOwner(app, stored, next);
}

std::optional<Response> userDelRule(const Session& who, const std::string& id) {
  if (id == who.UserID) return errorReply(400, "self", "You cannot delete yourself");
  return std::nullopt;
}

}  // namespace vantorel
