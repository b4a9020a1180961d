/*
 * Keeps every collection of JSON documents in a map under one shared mutex and makes each change
 * durable by appending it to ops.log before changing memory. From time to time the log is folded
 * into a full data.json image. OpenStore loads the image, replays the log through applyLocked,
 * opens the log, and compacts if anything was replayed. Each writer takes the exclusive lock,
 * builds the new document on a clone, lets the guard adjust it, and logs and applies it through
 * write (applyBatch logs its own single line). It then calls the hook, and only after releasing
 * the lock does it queue change messages to subscribers under the separate subMu_. Readers take
 * the shared lock and get clones, so no caller holds a document the table owns.
 */
#include "store/store.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace vantorel {
namespace {

// A bound on magnitude, so that v * 100 in round2 (at most 1e17) and the counter cast always fit
// in a long long.
constexpr double kMaxMagnitude = 1e15;

// create_directories also succeeds when the directory already exists, and the mode is then set to
// 0700 in either case.
Status makeDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Status::error("disk", "cannot create " + dir + ": " + ec.message());
  ::chmod(dir.c_str(), 0700);
  return Status();
}

Status tooLarge() {
  return Status::error("bad", "That number is too large");
}

}  // namespace

// Truncation toward zero only rounds non-negative values correctly, so negatives are mirrored. The
// extra 0.0000001 catches halves stored just below .5. For example, 2.675 is held as
// 267.49999999999997 after scaling, plus 0.5000001 gives 268.0000001, which truncates to 268, so
// the result is 2.68. Likewise -2.675 becomes -2.68.
Result<double> round2(double x) {
  if (!std::isfinite(x) || std::fabs(x) > kMaxMagnitude) return tooLarge();
  auto up = [](double v) {
    return static_cast<double>(static_cast<long long>(v * 100 + 0.5000001)) / 100;
  };
  return x >= 0 ? up(x) : -up(-x);
}

Doc cloneDoc(const Doc& d) { return Doc(d); }

// Recurses only when both sides hold an object under the key. Merging {"a":{"b":1},"arr":[3]} into
// {"a":{"c":2},"arr":[1,2]} gives {"a":{"c":2,"b":1},"arr":[3]}, and a null in source overwrites
// an object.
void mergeInto(Doc& target, const Doc& source) {
  for (const auto& kv : source) {
    auto* t = target.if_contains(kv.key());
    if (t && t->is_object() && kv.value().is_object()) {
      mergeInto(t->get_object(), kv.value().get_object());
    } else {
      target[kv.key()] = kv.value();
    }
  }
}

// appendJsonString escapes both values, so an id p"0 in collection products yields
// {"c":"products","i":"p\"0"}.
std::string changeMessage(const std::string& c, const std::string& id) {
  std::string msg = "{\"c\":";
  appendJsonString(msg, c);
  msg += ",\"i\":";
  appendJsonString(msg, id);
  msg += '}';
  return msg;
}

// The message is queued under mu_, but the reader is woken after the lock is released, so it does
// not wake only to block on mu_. At 256 queued messages this one is dropped and false is returned.
bool Subscription::offer(const std::string& msg) {
  {
    std::lock_guard lock(mu_);
    if (queue_.size() >= kCapacity) return false;
    queue_.push_back(msg);
  }
  cv_.notify_one();
  return true;
}

// The predicate guards against spurious wakeups; a timeout of 0 just polls, and an empty queue at
// the deadline gives nullopt.
std::optional<std::string> Subscription::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  if (!cv_.wait_for(lock, timeout, [&] { return !queue_.empty(); })) return std::nullopt;
  std::string msg = std::move(queue_.front());
  queue_.pop_front();
  return msg;
}

Result<std::unique_ptr<Store>> Store::OpenStore(const std::string& dir) {
  if (Status s = makeDir(dir); !s) return s;
  std::unique_ptr<Store> st(new Store(dir));
  // A data.json whose status kind is "absent" just means an empty store; any other read failure
  // stops the open.
  auto image = readFile(dir + "/data.json");
  if (image) {
    auto parsed = parseJsonDepth(*image, kMaxFileDepth);
    if (!parsed) return Status::error("damaged", "data.json is damaged: " + parsed.status().message());
    json::value& v = *parsed;
    // A null image is treated as empty, while any other non-object leaves the file as it is and
    // fails.
    if (!v.is_null() && !v.is_object()) {
      return Status::error("damaged", "data.json is damaged: the image is not an object");
    }
    if (v.is_object()) {
      for (auto& col : v.get_object()) {
        if (!col.value().is_object() && !col.value().is_null()) {
          return Status::error("damaged", "data.json is damaged: collection " +
                                              std::string(col.key()) + " is not an object");
        }
        // The collection entry is created even for a null or empty collection, so it survives the
        // next compaction.
        auto& docs = st->cols_[std::string(col.key())];
        if (col.value().is_null()) continue;
        for (auto& d : col.value().get_object()) {
          if (!d.value().is_object()) {
            return Status::error("damaged", "data.json is damaged: document " +
                                                std::string(d.key()) + " is not an object");
          }
          // The parsed value is discarded afterwards, so each document is moved out of it rather
          // than copied.
          docs.emplace(std::string(d.key()), std::move(d.value().get_object()));
        }
      }
    }
  } else if (image.status().kind() != "absent") {
    return image.status();
  }

  // applyLocked runs here without mu_, because no other thread can reach the new Store yet.
  auto replayed = replayLog(dir + "/ops.log", [&](std::string_view op, const std::string& c,
                                                  const std::string& id, Doc* d) {
    st->applyLocked(op, c, id, d);
  });
  if (!replayed) return replayed.status();
  st->logLines_ = *replayed;
  // The log is opened for appending only after replay has read it.
  if (Status s = st->log_.open(dir + "/ops.log"); !s) return s;
  // Compaction writes the replayed state into data.json and empties the log, so the next open need
  // not replay it again.
  if (st->logLines_ > 0) st->compactLocked();
  return st;
}

// An unknown op changes nothing. A del on a missing collection or id is a no-op, and a put with no
// document stores an empty one, creating the collection if needed.
void Store::applyLocked(std::string_view op, const std::string& c, const std::string& id, Doc* d) {
  if (op == "del") {
    auto col = cols_.find(c);
    if (col != cols_.end()) col->second.erase(id);
  } else if (op == "put") {
    cols_[c].insert_or_assign(id, d ? std::move(*d) : Doc());
  }
}

Status Store::write(const OpRecord& rec) {
  // Logging comes before applying: a failed append returns before memory changes, so the table
  // never holds a change the log lacks.
  if (Status s = log_.append(opLine(rec)); !s) return s;
  // Callers point rec.d at their own local, non-const document, which is why moving out of it
  // through the const_cast is possible.
  Doc* d = rec.d ? const_cast<Doc*>(rec.d) : nullptr;
  // The record's document is the caller's private copy: move it in.
  applyLocked(rec.o, rec.c, rec.i, d);
  // Strictly greater: the 3001st logged line triggers compaction.
  if (++logLines_ > kCompactAfter) compactLocked();
  return Status();
}

// The JSON is written by hand: collections and ids come out in the maps' byte order.
std::string Store::serializeLocked(const SnapshotEdit& edit) const {
  std::string out = "{";
  bool firstCol = true;
  for (const auto& [name, docs] : cols_) {
    if (!firstCol) out += ',';
    firstCol = false;
    appendJsonString(out, name);
    out += ":{";
    bool first = true;
    for (const auto& [id, doc] : docs) {
      if (!first) out += ',';
      first = false;
      appendJsonString(out, id);
      out += ':';
      // copy starts empty, so an edit that returns true must fill in the whole document it wants
      // written.
      Doc copy;
      if (edit && edit(name, doc, copy)) appendJson(out, json::value(std::move(copy)));
      else appendJson(out, json::value(doc));
    }
    out += '}';
  }
  out += '}';
  return out;
}

void Store::compactLocked() {
  // The image is replaced first and the log cleared second. If clearing fails, the old log lines
  // are replayed over an image that already contains them. Every record is a whole-document put or
  // a del, so replaying them again leaves the same state.
  if (!writeFileAtomic(dir_ + "/data.json", serializeLocked())) return;
  if (!log_.clear()) return;
  logLines_ = 0;
}

void Store::callHookLocked(const std::string& c, const std::string& id, const Doc* before,
                           const Doc* after, bool remote) {
  // Remote writes, a missing hook, and collections whose name starts with '_' (such as "_batches")
  // never reach the hook.
  if (remote || !onWrite_ || (!c.empty() && c[0] == '_')) return;
  onWrite_(c, id, before, after);
}

// The pointer is only good while mu_ is held and until the next write to that id replaces or
// erases it.
const Doc* Store::findLocked(const std::string& c, const std::string& id) const {
  auto col = cols_.find(c);
  if (col == cols_.end()) return nullptr;
  auto it = col->second.find(id);
  return it == col->second.end() ? nullptr : &it->second;
}

// Each segment before the last dot is walked, and a missing or non-object value there is replaced
// by a new empty object. The last segment's value goes through toNum, so a non-number adds to 0.
// For example, "deep.x.y" on {} builds {"deep":{"x":{}}}, then 0 + 1.005 rounds to 1.01 and is
// stored under "y". A sum beyond 1e15 fails before anything is stored.
Result<double> addAtPath(Doc& doc, const std::string& path, double n) {
  Doc* at = &doc;
  std::string_view rest = path;
  for (size_t dot; (dot = rest.find('.')) != std::string_view::npos; rest.remove_prefix(dot + 1)) {
    json::string_view key(rest.data(), dot);
    auto* v = at->if_contains(key);
    if (!v || !v->is_object()) {
      (*at)[key] = json::object();
      v = at->if_contains(key);
    }
    at = &v->get_object();
  }
  json::string_view last(rest.data(), rest.size());
  auto rounded = round2(toNum(at->if_contains(last)).first + n);
  if (!rounded) return rounded.status();
  (*at)[last] = *rounded;
  return *rounded;
}

std::optional<Doc> Store::Get(const std::string& c, const std::string& id) const {
  std::shared_lock lock(mu_);
  const Doc* d = findLocked(c, id);
  if (!d) return std::nullopt;
  // A clone is returned so the caller's edits never reach the table.
  return cloneDoc(*d);
}

Status Store::put(const std::string& c, const std::string& id, const Doc& doc, bool remote) {
  {
    std::unique_lock lock(mu_);
    const Doc* stored = findLocked(c, id);
    std::optional<Doc> before;
    bool hook = !remote && onWrite_;
    // before and after are cloned only when a hook will run. after is cloned before write, because
    // write moves next into the table.
    if (hook && stored) before = cloneDoc(*stored);
    Doc next = cloneDoc(doc);
    // The guard sees the stored document (null for a new id) and may edit next before it is
    // logged.
    if (guard_ && !remote) guard_(c, stored, next);
    Doc after = hook ? cloneDoc(next) : Doc();
    if (Status s = write({"put", c, id, &next}); !s) return s;
    // The hook runs only after the write succeeded, so it never sees a change that was not stored.
    if (hook) callHookLocked(c, id, before ? &*before : nullptr, &after, remote);
  }
  // notify runs after mu_ is released and only on success, so a failed write sends no message.
  notify(c, id);
  return Status();
}

Status Store::patch(const std::string& c, const std::string& id, const Doc& partial, bool remote) {
  {
    std::unique_lock lock(mu_);
    const Doc* stored = findLocked(c, id);
    // An absent document fails before anything is logged.
    if (!stored) return Status::missing();
    Doc merged = cloneDoc(*stored);
    mergeInto(merged, partial);
    if (guard_ && !remote) guard_(c, stored, merged);
    bool hook = !remote && onWrite_;
    std::optional<Doc> before;
    if (hook) before = cloneDoc(*stored);
    Doc after = hook ? cloneDoc(merged) : Doc();
    if (Status s = write({"put", c, id, &merged}); !s) return s;
    if (hook) callHookLocked(c, id, &*before, &after, remote);
  }
  notify(c, id);
  return Status();
}

Status Store::del(const std::string& c, const std::string& id, bool remote) {
  {
    std::unique_lock lock(mu_);
    std::optional<Doc> before;
    // before is set only when a document existed, so deleting an absent id is still logged and
    // notified but never reaches the hook.
    if (const Doc* stored = findLocked(c, id); stored && !remote && onWrite_) before = cloneDoc(*stored);
    if (Status s = write({"del", c, id, nullptr}); !s) return s;
    if (before) callHookLocked(c, id, &*before, nullptr, remote);
  }
  notify(c, id);
  return Status();
}

Result<double> Store::inc(const std::string& c, const std::string& id, const std::string& path,
                          double n, bool remote) {
  // An oversized n is refused before locking. The sum is checked again inside round2 through
  // addAtPath.
  if (!std::isfinite(n) || std::fabs(n) > kMaxMagnitude) return tooLarge();
  double value = 0;
  {
    std::unique_lock lock(mu_);
    const Doc* stored = findLocked(c, id);
    if (!stored) return Status::missing();
    // The change is made on a clone so that a failed addAtPath or a failed log append leaves the
    // stored document untouched.
    Doc next = cloneDoc(*stored);
    auto added = addAtPath(next, path, n);
    if (!added) return added.status();
    value = *added;
    bool hook = !remote && onWrite_;
    std::optional<Doc> before;
    if (hook) before = cloneDoc(*stored);
    Doc after = hook ? cloneDoc(next) : Doc();
    if (Status s = write({"put", c, id, &next}); !s) return s;
    if (hook) callHookLocked(c, id, &*before, &after, remote);
  }
  notify(c, id);
  return value;
}

Result<BatchResult> Store::applyBatch(const std::vector<BatchOp>& ops, const std::string& key,
                                      bool remote) {
  for (const auto& op : ops) {
    // Every inc amount is checked before the lock, so a bad number fails the batch without
    // touching anything.
    if (op.kind == BatchOp::Kind::inc && (!std::isfinite(op.n) || std::fabs(op.n) > kMaxMagnitude)) {
      return tooLarge();
    }
  }
  BatchResult out;
  // The documents the batch has changed so far; nullopt: deleted.
  std::map<std::pair<std::string, std::string>, std::optional<Doc>> staged;
  std::vector<OpRecord> records;
  struct Change {
    std::string c, id;
    std::optional<Doc> before, after;
  };
  std::vector<Change> changes;
  {
    std::unique_lock lock(mu_);
    // With a key that already has a "_batches" entry, the stored results are returned as a repeat.
    // In that case nothing is logged, hooked or notified.
    if (const Doc* done = key.empty() ? nullptr : findLocked("_batches", key)) {
      if (auto* r = done->if_contains("results"); r && r->is_array()) {
        out.results.assign(r->get_array().begin(), r->get_array().end());
      }
      out.repeated = true;
      return out;
    }
    // Later ops read the batch's own staged results first, so a patch after a del of the same id
    // fails with missing.
    auto current = [&](const std::string& c, const std::string& id) -> const Doc* {
      if (auto it = staged.find({c, id}); it != staged.end()) return it->second ? &*it->second : nullptr;
      return findLocked(c, id);
    };
    for (const auto& op : ops) {
      const Doc* stored = current(op.c, op.id);
      std::optional<Doc> before = stored ? std::optional<Doc>(cloneDoc(*stored)) : std::nullopt;
      std::optional<Doc> next;
      json::value result = json::object();
      switch (op.kind) {
        case BatchOp::Kind::put:
          next = cloneDoc(op.d);
          if (guard_ && !remote) guard_(op.c, stored, *next);
          break;
        case BatchOp::Kind::patch:
          // These early returns leave no trace, since nothing has been logged or applied yet. That
          // is what makes the batch all-or-nothing.
          if (!stored) return Status::missing();
          next = cloneDoc(*stored);
          mergeInto(*next, op.d);
          if (guard_ && !remote) guard_(op.c, stored, *next);
          break;
        case BatchOp::Kind::del:
          break;
        case BatchOp::Kind::inc: {
          if (!stored) return Status::missing();
          next = cloneDoc(*stored);
          auto added = addAtPath(*next, op.path, op.n);
          if (!added) return added.status();
          // Example: stock 5 with two incs of -2 gives results {"v":3} and then {"v":1}.
          result = json::object{{"v", *added}};
          break;
        }
      }
      out.results.push_back(std::move(result));
      staged[{op.c, op.id}] = next;
      // There is one change per op, so an id touched twice yields two records, applied in order so
      // the last one wins.
      changes.push_back({op.c, op.id, std::move(before), std::move(next)});
    }
    for (const auto& ch : changes) {
      // The pointers point into changes, which is not resized after this point, so they stay valid
      // until the end of the scope.
      records.push_back({ch.after ? "put" : "del", ch.c, ch.id, ch.after ? &*ch.after : nullptr});
    }
    Doc keyDoc;
    if (!key.empty()) {
      // The entry records the time in milliseconds since the epoch and the per-op results, and is
      // logged in the same line as the changes.
      keyDoc["at"] = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
      keyDoc["results"] = json::array(out.results.begin(), out.results.end());
      records.push_back({"put", "_batches", key, &keyDoc});
    }
    // The whole batch is one log line, so a line cut by a crash replays none of it.
    if (Status s = log_.append(batchLine(records)); !s) return s;
    for (const auto& rec : records) {
      // Each record is applied from a copy, because the originals in changes must survive for the
      // hooks below.
      Doc copy = rec.d ? cloneDoc(*rec.d) : Doc();
      applyLocked(rec.o, rec.c, rec.i, rec.d ? &copy : nullptr);
    }
    for (const auto& ch : changes) {
      // A del of a document that was absent both before and after is skipped; every other op calls
      // the hook once, even when it repeats an id.
      if (ch.after || ch.before) {
        callHookLocked(ch.c, ch.id, ch.before ? &*ch.before : nullptr, ch.after ? &*ch.after : nullptr, remote);
      }
    }
    // The whole batch counts as one log line toward compaction.
    if (++logLines_ > kCompactAfter) compactLocked();
  }
  // One message per op, so an id changed twice is announced twice.
  for (const auto& ch : changes) notify(ch.c, ch.id);
  return out;
}

Result<long long> Store::Counter(const std::string& name) {
  long long next = 0;
  {
    std::unique_lock lock(mu_);
    const Doc* stored = findLocked("counters", name);
    // A missing counter starts from 0, and the check keeps the cast below within range.
    double k = stored ? toNum(stored->if_contains("n")).first : 0;
    if (!std::isfinite(k) || std::fabs(k) > kMaxMagnitude) return tooLarge();
    // The cast truncates toward zero: a stored 7.9 becomes 7, so the next value is 8.
    next = static_cast<long long>(k) + 1;
    Doc d;
    // The stored document is replaced by {"n":next}, so other fields are dropped. The counter path
    // calls neither guard nor hook.
    d["n"] = next;
    if (Status s = write({"put", "counters", name, &d}); !s) return s;
  }
  notify("counters", name);
  return next;
}

std::vector<Doc> Store::Query(const std::string& c, const std::vector<Where>& where,
                              const std::string& orderField, bool descending,
                              long long limit) const {
  std::shared_lock lock(mu_);
  auto col = cols_.find(c);
  if (col == cols_.end()) return {};
  struct Hit {
    const std::string* id;
    const Doc* doc;
    const json::value* key;
  };
  std::vector<Hit> hits;
  for (const auto& [id, doc] : col->second) {
    bool keep = true;
    for (const auto& w : where) {
      // A missing field passes a null pointer to match, which decides whether that condition
      // holds.
      if (!match(doc.if_contains(w.F), w.Op, w.V)) {
        keep = false;
        break;
      }
    }
    if (!keep) continue;
    const json::value* key = nullptr;
    if (!orderField.empty()) {
      key = doc.if_contains(orderField);
      // An explicit null sort value is treated like a missing one.
      if (key && key->is_null()) key = nullptr;
    }
    hits.push_back({&id, &doc, key});
  }
  size_t n = std::min<size_t>(hits.size(), static_cast<size_t>(effectiveLimit(limit)));
  if (!orderField.empty()) {
    // Ids are unique, so the order is total; hits start in id order.
    auto before = [descending](const Hit& a, const Hit& b) {
      // Documents with a sort value come before those without, whatever the direction. Ties, and
      // documents without a value, fall back to ascending id.
      if (a.key && !b.key) return true;
      if (!a.key && b.key) return false;
      if (a.key && b.key) {
        int cmp = compare(*a.key, *b.key);
        if (cmp != 0) return descending ? cmp > 0 : cmp < 0;
      }
      return *a.id < *b.id;
    };
    // When the limit cuts the list, only the first n entries are sorted.
    if (n < hits.size()) {
      std::partial_sort(hits.begin(), hits.begin() + n, hits.end(), before);
    } else {
      std::sort(hits.begin(), hits.end(), before);
    }
  }
  std::vector<Doc> out;
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    Doc d = cloneDoc(*hits[k].doc);
    // The id is written into each clone and overwrites any stored "id" field.
    d["id"] = *hits[k].id;
    out.push_back(std::move(d));
  }
  return out;
}

size_t Store::Count(const std::string& c) const {
  std::shared_lock lock(mu_);
  auto col = cols_.find(c);
  return col == cols_.end() ? 0 : col->second.size();
}

// Writers wait until fn returns, since it holds the shared lock throughout.
void Store::Read(const std::function<void(const Table&)>& fn) const {
  std::shared_lock lock(mu_);
  fn(cols_);
}

std::string Store::Snapshot(const SnapshotEdit& edit) const {
  std::shared_lock lock(mu_);
  return serializeLocked(edit);
}

std::shared_ptr<Subscription> Store::Subscribe() {
  auto sub = std::make_shared<Subscription>();
  std::lock_guard lock(subMu_);
  subs_.insert(sub);
  return sub;
}

// The caller's pointer stays usable, but no further messages are offered to it.
void Store::Unsubscribe(const std::shared_ptr<Subscription>& sub) {
  std::lock_guard lock(subMu_);
  subs_.erase(sub);
}

void Store::SetHook(WriteHook fn) {
  std::unique_lock lock(mu_);
  // The exclusive lock means a hook is never swapped while a write is using it.
  onWrite_ = std::move(fn);
}

void Store::SetGuard(WriteGuard fn) {
  std::unique_lock lock(mu_);
  guard_ = std::move(fn);
}

void Store::notify(const std::string& c, const std::string& id) {
  // The message is built once, before taking subMu_; offer never waits, so one slow reader cannot
  // stall the others.
  std::string msg = changeMessage(c, id);
  std::lock_guard lock(subMu_);
  for (const auto& sub : subs_) sub->offer(msg);
}

}  // namespace vantorel
