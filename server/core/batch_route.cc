/*
 * Handles /api/batch by checking every op in the body, and the caller's rights for it, before
 * anything is written. It then hands the whole list to the store's applyBatch under the client's
 * key. On success each change is recorded with audit, using copies of the documents read before
 * the batch. A batch the store reports as repeated is answered with its results and is not audited
 * again. Keys are stored in _batches and are cleared by age once there are many.
 */
#include "core/batch_route.h"

#include <chrono>

#include "core/access.h"
#include "core/activity_log.h"

namespace vantorel {
namespace {

constexpr size_t kMaxOps = 2000;
constexpr size_t kMaxKey = 200;
// Keys are kept for a while so a counter that was cut off can still send its
// save again; older ones are cleared once there are many.
constexpr size_t kKeysBeforePrune = 5000;
// Seven days in milliseconds: 7 × 24 × 3600 × 1000 = 604,800,000.
constexpr double kKeyAgeMs = 7 * 24 * 3600 * 1000.0;

Response badRequest() { return errorReply(400, "bad", "bad request"); }

void pruneKeys(App& app) {
  // Nothing is cleared until more than 5000 keys are stored.
  if (app.store->Count("_batches") <= kKeysBeforePrune) return;
  double now = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
  // Deletes keys whose at time is more than seven days before now.
  for (const auto& d : app.store->Query("_batches", {{"at", "<", json::value(now - kKeyAgeMs)}}, "at", false, 1000)) {
    (void)app.store->del("_batches", std::string(d.at("id").get_string()));
  }
}

}  // namespace

Response batchRoute(App& app, const Request& req, const Session& who) {
  auto body = Body::parse(req.body);
  if (!body) return badRequest();
  // An absent key reads as an empty string, which is allowed; only a key over 200 characters is
  // refused.
  std::string key = body->str("key");
  const json::value* list = body->get("ops");
  // The ops list must hold from 1 to 2000 entries.
  if (!list || !list->is_array() || list->get_array().empty() || list->get_array().size() > kMaxOps ||
      key.size() > kMaxKey) {
    return badRequest();
  }
  std::vector<BatchOp> ops;
  for (const auto& v : list->get_array()) {
    if (!v.is_object()) return badRequest();
    const auto& o = v.get_object();
    auto text = [&](const char* k) {
      auto* f = o.if_contains(k);
      return f && f->is_string() ? std::string(f->get_string()) : std::string();
    };
    BatchOp op;
    std::string kind = text("op");
    op.c = text("c");
    op.id = text("i");
    // Every op names c and i; a missing or non-string value reads as empty and refuses the whole
    // batch.
    if (op.c.empty() || op.id.empty()) return badRequest();
    // Users have rules of their own (PINs, the last owner): never in a batch.
    if (op.c == "users" || op.c == "_batches") {
      return errorReply(403, "role", "You don't have permission for this");
    }
    const json::value* d = o.if_contains("d");
    WriteOp wop;
    if (kind == "put" || kind == "patch") {
      if (!d || !d->is_object()) return badRequest();
      op.kind = kind == "put" ? BatchOp::Kind::put : BatchOp::Kind::patch;
      op.d = d->get_object();
      // The id comes from i, so an id field inside d is dropped.
      op.d.erase("id");
      wop = kind == "put" ? WriteOp::put : WriteOp::patch;
    } else if (kind == "inc") {
      op.kind = BatchOp::Kind::inc;
      op.path = text("f");
      if (op.path.empty()) return badRequest();
      const json::value* n = o.if_contains("n");
      // n must be a JSON number; a string such as "1" is refused.
      if (!n || !jsonNumber(*n, op.n)) return badRequest();
      wop = WriteOp::inc;
    } else if (kind == "del") {
      op.kind = BatchOp::Kind::del;
      // Below manager rank, only drafts may be deleted.
      if (roleRank(who.Role) < 2 && op.c != "drafts") {
        return errorReply(403, "role", "Only a manager or owner can delete");
      }
      wop = WriteOp::del;
    } else {
      return badRequest();
    }
    // Any refused op refuses the whole batch, and nothing has been written yet.
    if (auto refused = writeCheck(op.c, who, wop)) return *refused;
    ops.push_back(std::move(op));
  }

  std::vector<std::optional<Doc>> before;
  // These copies, taken before the write, feed the audit below. Inc ops are not audited, so
  // nothing is read for them.
  for (const auto& op : ops) before.push_back(op.kind == BatchOp::Kind::inc ? std::nullopt : app.store->Get(op.c, op.id));
  auto done = app.store->applyBatch(ops, key);
  if (!done) {
    if (done.status().isMissing()) return errorReply(404, "missing", "Record not found");
    if (done.status().kind() == "bad") return errorReply(400, "bad", done.status().message());
    return errorReply(500, "disk", done.status().message());
  }
  // A repeated key replays the earlier results without a second audit or prune.
  if (!done->repeated) {
    for (size_t k = 0; k < ops.size(); ++k) {
      const auto& op = ops[k];
      const Doc* old = before[k] ? &*before[k] : nullptr;
      if (op.kind == BatchOp::Kind::put) {
        audit(app, who, old ? "edit" : "add", op.c, op.id, old, &op.d);
      } else if (op.kind == BatchOp::Kind::patch) {
        // A patch is audited against the document as read after the batch, and is skipped if
        // either side is missing.
        auto now = app.store->Get(op.c, op.id);
        if (old && now) audit(app, who, "edit", op.c, op.id, old, &*now);
      } else if (op.kind == BatchOp::Kind::del && old) {
        audit(app, who, "delete", op.c, op.id, nullptr, old);
      }
    }
    if (!key.empty()) pruneKeys(app);
  }
  json::array results(done->results.begin(), done->results.end());
  return jsonReply(json::object{{"ok", true}, {"results", std::move(results)}});
}

void addBatchRoutes(Router& r) { r.add("/api/batch", withLogin(batchRoute)); }

}  // namespace vantorel
