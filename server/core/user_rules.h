// The rules for users written through the data API: PIN fields are never
// taken from a request, the shop keeps at least one active owner, nobody
// deletes themselves. The data routes call these with App::usersMu held
// across the check and their write.
#pragma once

#include <optional>
#include <string>

#include "core/app.h"
#include "core/http.h"
#include "core/session.h"
#include "store/store.h"

namespace vantorel {

// Documents of users whose role is "owner" and whose active is not false.
int ownerCount(App& app);
// A user document's active is not false.
bool userActive(const Doc& user);

// Removes salt and pinHash from d, copies the stored ones in (editing a user
// keeps the PIN), and refuses a change that leaves no active owner. None
// when the put may go ahead.
std::optional<Response> userPutRule(App& app, const std::string& id, Doc& d);
// Removes salt and pinHash from the partial document and refuses a change of
// role or active that leaves no active owner.
std::optional<Response> userPatchRule(App& app, const std::string& id, Doc& partial);
// Refuses deleting one's own user.
std::optional<Response> userDelRule(const Session& who, const std::string& id);

// Removes salt and pinHash from a document read out of users.
void hidePinFields(Doc& d);

}  // namespace vantorel
