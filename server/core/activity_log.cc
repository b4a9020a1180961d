/*
 * Writes one activity-log record per logged change. audit drops collections that auditSkips names.
 * For an edit it diffs the two documents with auditChanges and writes nothing if no plain field
 * changed. It then takes a reference text from auditSummary and stores the record in "audit" under
 * an id that auditRecordId builds from wall-clock milliseconds and app.auditSeq. Whenever that
 * shared sequence reaches a multiple of 200, pruneAudit runs; it deletes the oldest 5000 records
 * only once the collection holds more than 30,000.
 */
#include "core/activity_log.h"

#include <chrono>
#include <cstdio>

namespace vantorel {
namespace {

// These are, in order: the cap on entries in one record's changes, how often (by sequence) a prune
// is tried, the record count above which a prune deletes anything, and how many of the oldest
// records one prune removes.
constexpr size_t kMaxChanges = 12;
constexpr uint64_t kPruneEvery = 200;
constexpr size_t kKeepAtMost = 30000;
constexpr long long kPruneBatch = 5000;

// Text of a value as queries compare it: strings as themselves, booleans as
// words, anything else as its JSON.
std::string plainText(const json::value& v) {
  switch (v.kind()) {
    case json::kind::string: return std::string(v.get_string());
    case json::kind::bool_: return v.get_bool() ? "true" : "false";
    // Numbers go through toJson, so the tests find qty 5 and 5.0 equal, and 5 equal to the string
    // "5".
    default: return toJson(v);
  }
}

long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool auditSkips(const std::string& c) {
  return c == "audit" || c == "counters" || c == "drafts" || c == "batches" || c == "alerts";
}

json::object auditChanges(const Doc& before, const Doc& after) {
  json::object changes;
  for (const auto& kv : after) {
    // The cap is checked before each key, so it limits entries written, not keys scanned: 20 new
    // keys give 12.
    if (changes.size() >= kMaxChanges) break;
    std::string_view key = kv.key();
    if (key == "updatedAt" || key == "pinHash" || key == "salt") continue;
    if (kv.value().is_array() || kv.value().is_object()) continue;
    // Only keys of after are visited, so a removed field never appears; a key missing from before
    // compares as null and yields [null, new].
    const json::value* old = before.if_contains(key);
    json::value oldValue = old ? *old : json::value(nullptr);
    if (plainText(oldValue) == plainText(kv.value())) continue;
    changes[key] = json::array{oldValue, kv.value()};
  }
  return changes;
}

std::string auditSummary(const Doc& d) {
  for (const char* key : {"no", "name", "customer", "category"}) {
    const json::value* v = d.if_contains(key);
    if (!v) continue;
    // A non-object answers even when it is a number ({"no":12} gives "12"); an object without a
    // name falls through to the next key.
    if (!v->is_object()) return plainText(*v);
    if (const json::value* name = v->get_object().if_contains("name")) return plainText(*name);
  }
  return "";
}

std::string auditRecordId(long long ms, uint64_t seq) {
  char buf[40];
  // Zero-padding to 13 and 5 digits makes ids sort as strings by time, then by sequence:
  // 1700000000123 with seq 7 gives a170000000012300007.
  std::snprintf(buf, sizeof buf, "a%013lld%05llu", ms, static_cast<unsigned long long>(seq % 100000));
  return buf;
}

void audit(App& app, const Session& who, const std::string& op, const std::string& c,
           const std::string& id, const Doc* before, const Doc* after) {
  if (auditSkips(c)) return;
  json::object changes;
  // Only a call with both documents is diffed; an add or a delete keeps an empty changes object
  // and is always written.
  if (before && after) {
    changes = auditChanges(*before, *after);
    if (changes.empty()) return;
  }
  std::string ref = after ? auditSummary(*after) : "";
  if (ref.empty() && before) ref = auditSummary(*before);

  uint64_t seq = ++app.auditSeq;
  long long at = nowMs();
  Doc rec{{"at", at},         {"user", who.Name}, {"userId", who.UserID},        {"role", who.Role},
          {"op", op},         {"c", c},           {"i", id},                     {"ref", ref},
          {"changes", std::move(changes)}};
  (void)app.store->put("audit", auditRecordId(at, seq), rec);
  // The count and query of a prune cost something, so they are paid only once per 200 records.
  if (seq % kPruneEvery == 0) pruneAudit(app);
}

void pruneAudit(App& app) {
  if (app.store->Count("audit") <= kKeepAtMost) return;
  // The test shows that sorting on at with false yields the oldest first; each returned record's
  // id field names the record to delete.
  for (const auto& rec : app.store->Query("audit", {}, "at", false, kPruneBatch)) {
    const json::value* id = rec.if_contains("id");
    if (id && id->is_string()) (void)app.store->del("audit", std::string(id->get_string()));
  }
}

}  // namespace vantorel
