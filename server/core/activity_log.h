// The activity log: one record in the collection "audit" for every add, edit
// and delete through the data routes, and every owner PIN reset.
#pragma once

#include <cstdint>
#include <string>

#include "core/app.h"
#include "core/session.h"
#include "store/store.h"

namespace vantorel {

// Records the change; either document may be null. Collections that are
// never logged, and edits that change no plain field, write nothing.
// op: "add", "edit", "delete" or "pin-reset".
void audit(App& app, const Session& who, const std::string& op, const std::string& c,
           const std::string& id, const Doc* before, const Doc* after);

// Parts of a record, exposed for tests.
bool auditSkips(const std::string& c);
// field → [old, new] for the plain fields of after that differ from before
// (updatedAt, pinHash, salt, arrays and objects left out), at most 12.
json::object auditChanges(const Doc& before, const Doc& after);
// The first of no, name, customer, category that gives a text (an object
// gives its name); empty when none does.
std::string auditSummary(const Doc& d);
// "a" + 13-digit milliseconds + 5-digit sequence (modulo 100000).
std::string auditRecordId(long long ms, uint64_t seq);
// Deletes the 5000 oldest records when audit holds more than 30,000.
void pruneAudit(App& app);

}  // namespace vantorel
