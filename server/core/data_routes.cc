/*
 * Implements the generic record routes on top of app.store. Each handler reads its collection and
 * id, from request parameters for docRoute and from the JSON body otherwise. It refuses requests
 * through auditReadCheck, writeCheck and the user rules, then makes the store call. Put, patch and
 * delete also write an activity entry with the record as it was before and after. Reads of users
 * pass through hidePinFields, and writes to users hold app.usersMu from the user rule through the
 * store write.
 */
#include "core/data_routes.h"

#include <mutex>

#include "core/access.h"
#include "core/activity_log.h"
#include "core/user_rules.h"

namespace vantorel {
namespace {

Response badRequest() { return errorReply(400, "bad", "bad request"); }
Response diskError(const Status& s) { return errorReply(500, "disk", s.message()); }
Response notFound() { return errorReply(404, "missing", "Record not found"); }

// The activity log is the only collection refused here; any other collection is readable by a
// logged-in user.
std::optional<Response> auditReadCheck(const std::string& c, const Session& who) {
  if (c == "audit" && roleRank(who.Role) < 3) {
    return errorReply(403, "role", "Only the owner can see the activity log");
  }
  return std::nullopt;
}

// Users' writes hold usersMu across the owner check and the write.
std::unique_lock<std::mutex> lockIfUsers(App& app, const std::string& c) {
  // A default-constructed lock owns no mutex and tests false, which is why callers check if (lock)
  // before unlocking.
  return c == "users" ? std::unique_lock(app.usersMu) : std::unique_lock<std::mutex>();
}

std::vector<Where> conditions(const json::value* where) {
  std::vector<Where> out;
  if (!where || !where->is_array()) return out;
  for (const auto& e : where->get_array()) {
    // Entries that are not three-element arrays are dropped silently. A non-string field or
    // operator becomes an empty string, and the third element is passed on as any JSON value.
    if (!e.is_array() || e.get_array().size() != 3) continue;
    const auto& a = e.get_array();
    out.push_back(Where{a[0].is_string() ? std::string(a[0].get_string()) : "",
                        a[1].is_string() ? std::string(a[1].get_string()) : "", a[2]});
  }
  return out;
}

}  // namespace

Response docRoute(App& app, const Request& req, const Session& who) {
  std::string c = req.param("c");
  if (auto refused = auditReadCheck(c, who)) return *refused;
  auto doc = app.store->Get(c, req.param("i"));
  if (!doc) return jsonReply(json::object{{"exists", false}});
  if (c == "users") hidePinFields(*doc);
  return jsonReply(json::object{{"exists", true}, {"doc", std::move(*doc)}});
}

Response queryRoute(App& app, const Request& req, const Session& who) {
  auto body = Body::parse(req.body);
  if (!body) return errorReply(400, "bad", body.status().message());
  std::string c = body->str("c");
  std::string order;
  bool desc = false;
  if (const json::value* ob = body->get("orderBy"); ob && ob->is_array() && !ob->get_array().empty()) {
    const auto& a = ob->get_array();
    if (a[0].is_string()) order = std::string(a[0].get_string());
    desc = a.size() > 1 && a[1].is_string() && a[1].get_string() == "desc";
  }
  double limit = 0;
  if (const json::value* l = body->get("limit")) {
    // A missing, non-numeric or out-of-range limit becomes 0; the negated comparison also turns
    // NaN into 0.
    if (!jsonNumber(*l, limit) || !(limit > -1e15 && limit < 1e15)) limit = 0;
  }
  // The role check comes after parsing, so a bad body aimed at the audit collection gets 400, not
  // 403.
  if (auto refused = auditReadCheck(c, who)) return *refused;
  json::array out;
  for (auto& d : app.store->Query(c, conditions(body->get("where")), order, desc, static_cast<long long>(limit))) {
    if (c == "users") hidePinFields(d);
    out.emplace_back(std::move(d));
  }
  return jsonReply(out);
}

Response putRoute(App& app, const Request& req, const Session& who) {
  auto body = Body::parse(req.body);
  if (!body) return badRequest();
  std::string c = body->str("c"), id = body->str("i");
  const json::value* d = body->get("d");
  if (c.empty() || id.empty() || !d || !d->is_object()) return badRequest();
  if (auto refused = writeCheck(c, who, WriteOp::put)) return *refused;
  Doc doc = d->get_object();
  auto lock = lockIfUsers(app, c);
  if (c == "users") {
    if (auto refused = userPutRule(app, id, doc)) return *refused;
  }
  // A client-sent id field is never stored; the record's id comes only from i.
  doc.erase("id");
  // The earlier record decides whether the log says add or edit, and it supplies the old values.
  auto before = app.store->Get(c, id);
  if (Status s = app.store->put(c, id, doc); !s) return diskError(s);
  // The users lock is released before the activity entry is written.
  if (lock) lock.unlock();
  audit(app, who, before ? "edit" : "add", c, id, before ? &*before : nullptr, &doc);
  return jsonReply(json::object{{"ok", true}});
}

Response patchRoute(App& app, const Request& req, const Session& who) {
  auto body = Body::parse(req.body);
  if (!body) return badRequest();
  std::string c = body->str("c"), id = body->str("i");
  const json::value* d = body->get("d");
  if (c.empty() || id.empty() || (d && !d->is_object() && !d->is_null())) return badRequest();
  if (auto refused = writeCheck(c, who, WriteOp::patch)) return *refused;
  // An absent or null d is treated as an empty patch rather than refused.
  Doc partial = d && d->is_object() ? d->get_object() : Doc();
  auto lock = lockIfUsers(app, c);
  if (c == "users") {
    if (auto refused = userPatchRule(app, id, partial)) return *refused;
  }
  partial.erase("id");
  auto before = app.store->Get(c, id);
  // A missing record maps to 404, and any other store failure maps to 500.
  if (Status s = app.store->patch(c, id, partial); !s) return s.isMissing() ? notFound() : diskError(s);
  if (lock) lock.unlock();
  auto after = app.store->Get(c, id);
  // A log entry is written only when the record could be read both before and after the patch.
  if (before && after) audit(app, who, "edit", c, id, &*before, &*after);
  return jsonReply(json::object{{"ok", true}});
}

Response delRoute(App& app, const Request& req, const Session& who) {
  auto body = Body::parse(req.body);
  if (!body) return badRequest();
  std::string c = body->str("c"), id = body->str("i");
  // Ranks below 2 may delete only from drafts; writeCheck then applies the rules for each
  // collection.
  if (roleRank(who.Role) < 2 && c != "drafts") {
    return errorReply(403, "role", "Only a manager or owner can delete");
  }
  if (auto refused = writeCheck(c, who, WriteOp::del)) return *refused;
  if (c == "users") {
    if (auto refused = userDelRule(who, id)) return *refused;
  }
  auto before = app.store->Get(c, id);
  if (Status s = app.store->del(c, id); !s) return diskError(s);
  // If no record was found beforehand, no log entry is written.
  if (before) audit(app, who, "delete", c, id, nullptr, &*before);
  return jsonReply(json::object{{"ok", true}});
}

Response incRoute(App& app, const Request& req, const Session& who) {
  auto body = Body::parse(req.body);
  if (!body) return badRequest();
  std::string c = body->str("c");
  if (auto refused = writeCheck(c, who, WriteOp::inc)) return *refused;
  double n = 0;
  // A missing or non-numeric n leaves the increment at 0; increments are not entered in the
  // activity log.
  if (const json::value* v = body->get("n")) (void)jsonNumber(*v, n);
  auto v = app.store->inc(c, body->str("i"), body->str("f"), n);
  if (!v) return v.status().isMissing() ? notFound() : diskError(v.status());
  return jsonReply(json::object{{"v", *v}});
}

Response counterRoute(App& app, const Request& req, const Session&) {
  auto body = Body::parse(req.body);
  // There is no role check here. A body that does not parse passes an empty key.
  auto n = app.store->Counter(body ? body->str("k") : "");
  if (!n) return diskError(n.status());
  return jsonReply(json::object{{"n", *n}});
}

void addDataRoutes(Router& r) {
  r.add("/api/doc", withLogin(docRoute));
  r.add("/api/query", withLogin(queryRoute));
  r.add("/api/put", withLogin(putRoute));
  r.add("/api/patch", withLogin(patchRoute));
  r.add("/api/del", withLogin(delRoute));
  r.add("/api/inc", withLogin(incRoute));
  r.add("/api/counter", withLogin(counterRoute));
}

}  // namespace vantorel
