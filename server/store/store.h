// The document store: every shop record, in memory, made durable by a full
// image (data.json) plus an append-only write log (ops.log) flushed to disk
// on every write and folded into the image past 3000 lines, at open and at
// orderly exit.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "store/json.h"
#include "store/oplog.h"
#include "store/query.h"
#include "store/status.h"

namespace vantorel {

using Doc = json::object;
using Collection = std::map<std::string, Doc>;  // id → document, ids in byte order
using Table = std::map<std::string, Collection>;

// A subscriber's queue of change messages. offer() never waits for the
// reader; a full queue drops the message for this subscriber only.
class Subscription {
 public:
  static constexpr size_t kCapacity = 256;
  bool offer(const std::string& msg);
  // Waits up to timeout for the next message; none on time-out.
  std::optional<std::string> next(std::chrono::milliseconds timeout);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;  // Guarded by mu_
};

// Called after a local write, under the write lock; must not call the store.
using WriteHook = std::function<void(const std::string& c, const std::string& id,
                                     const Doc* before, const Doc* after)>;
// May change the new document in place before it is stored; under the write
// lock; must not call the store.
using WriteGuard = std::function<void(const std::string& c, const Doc* stored, Doc& next)>;

// Rounds to two decimals, halves away from zero. Fails for a non-finite
// value or one above 1e15 in size, which no integer conversion may see.
Result<double> round2(double x);

// Adds n to the number at a dotted path of doc (a non-number counts as 0),
// making objects along the way, and returns the rounded new value.
Result<double> addAtPath(Doc& doc, const std::string& path, double n);

// A deep copy in which numbers stay numbers; callers never share objects
// with the table.
Doc cloneDoc(const Doc& d);

// Merges source into target: objects merge key by key, recursively; any
// other value (null and arrays included) replaces the target's.
void mergeInto(Doc& target, const Doc& source);

// The change message {"c":"<collection>","i":"<id>"}.
std::string changeMessage(const std::string& c, const std::string& id);

// One change of a batch. Later changes of a batch see the earlier ones.
struct BatchOp {
  enum class Kind { put, patch, del, inc };
  Kind kind = Kind::put;
  std::string c;
  std::string id;
  Doc d;             // put: the document; patch: the fields to merge
  std::string path;  // inc: dotted field path
  double n = 0;      // inc: the number to add
};

struct BatchResult {
  std::vector<json::value> results;  // per change: {} or {"v": new value}
  bool repeated = false;             // the key was seen: nothing was applied now
};

class Store {
 public:
  static constexpr long long kCompactAfter = 3000;

  // Creates dir (0700) if missing, loads data.json, replays ops.log, and
  // compacts when anything was replayed. A damaged data.json is an error and
  // is left untouched.
  static Result<std::unique_ptr<Store>> OpenStore(const std::string& dir);

  std::optional<Doc> Get(const std::string& c, const std::string& id) const;
  Status put(const std::string& c, const std::string& id, const Doc& doc, bool remote = false);
  // Fails with missing when the document does not exist.
  Status patch(const std::string& c, const std::string& id, const Doc& partial, bool remote = false);
  // Deleting an absent document still logs and notifies.
  Status del(const std::string& c, const std::string& id, bool remote = false);
  // Adds n at the dotted path and returns the rounded new value.
  Result<double> inc(const std::string& c, const std::string& id, const std::string& path,
                     double n, bool remote = false);
  // Applies every change or none: all are worked out first (a patch or inc of
  // an absent document fails the batch with missing), then stored as one log
  // record under one flush. With a key, the batch also records its results
  // in "_batches" under that key, and a batch whose key is already there
  // returns those results and changes nothing, so a client that lost the
  // answer can send it again.
  Result<BatchResult> applyBatch(const std::vector<BatchOp>& ops, const std::string& key = "",
                                 bool remote = false);
  // Next number of the named counter in "counters"; the first is 1.
  Result<long long> Counter(const std::string& name);

  std::vector<Doc> Query(const std::string& c, const std::vector<Where>& where,
                         const std::string& orderField, bool descending, long long limit) const;
  size_t Count(const std::string& c) const;
  // Runs fn on the raw table under the read lock; fn must not write.
  void Read(const std::function<void(const Table&)>& fn) const;
  // The whole table as data.json holds it. With an edit, each document is
  // passed through it first (on a copy, when it wants to change it): return
  // true after changing the copy, false to keep the document as stored.
  using SnapshotEdit = std::function<bool(const std::string& c, const Doc& stored, Doc& copy)>;
  std::string Snapshot(const SnapshotEdit& edit = {}) const;

  std::shared_ptr<Subscription> Subscribe();
  void Unsubscribe(const std::shared_ptr<Subscription>& sub);

  void SetHook(WriteHook fn);
  void SetGuard(WriteGuard fn);

  // For the orderly exit: hold the returned lock, then call compactLocked().
  std::unique_lock<std::shared_mutex> lockForWrite() { return std::unique_lock(mu_); }
  // Folds the log into data.json. REQUIRES: mu_ held exclusively. A failure
  // is silent: the log still holds every change and the next try repeats it.
  void compactLocked();

  const std::string& dir() const { return dir_; }

 private:
  explicit Store(std::string dir) : dir_(std::move(dir)) {}
  // The stored document, or null. REQUIRES: mu_ held.
  const Doc* findLocked(const std::string& c, const std::string& id) const;
  // Logs and flushes the record, then applies it. REQUIRES: mu_ held.
  Status write(const OpRecord& rec);
  void applyLocked(std::string_view op, const std::string& c, const std::string& id, Doc* d);
  void callHookLocked(const std::string& c, const std::string& id, const Doc* before,
                      const Doc* after, bool remote);
  void notify(const std::string& c, const std::string& id);
  std::string serializeLocked(const SnapshotEdit& edit = {}) const;

  // Constant after construction
  const std::string dir_;

  mutable std::shared_mutex mu_;
  Table cols_;              // Guarded by mu_
  OpLog log_;               // Guarded by mu_
  long long logLines_ = 0;  // Guarded by mu_
  WriteHook onWrite_;       // Guarded by mu_
  WriteGuard guard_;        // Guarded by mu_

  std::mutex subMu_;
  std::set<std::shared_ptr<Subscription>> subs_;  // Guarded by subMu_
};

}  // namespace vantorel
