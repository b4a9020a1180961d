/*
 * Tests the store against real files in a temporary directory. The fixture opens a Store per test,
 * and reopen() destroys it and opens the same directory again, so durability is checked through
 * data.json and ops.log. The cases cover file modes, the log line format, the compaction
 * threshold, damaged images and broken log lines, merging, rounding and bounds, counters, hooks
 * and guards, subscriber queues, copy isolation, failing disk writes, idempotent batches and
 * concurrent increments.
 */
#include "store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <thread>

#include "test_util.h"

namespace vantorel {
namespace {

// Expects text that parses to an object.
json::object J(const char* text) { return parseJson(text)->get_object(); }
// Renders a document as JSON, or "none" when absent, so results compare as strings.
std::string S(const std::optional<Doc>& d) { return d ? toJson(json::value(*d)) : "none"; }

// Counts newline characters, so only complete log lines are counted.
int countLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { reopen(); }
  void reopen() {
    // The old Store is destroyed first, so its log is closed before the same directory is opened
    // again.
    store.reset();
    auto s = Store::OpenStore(db());
    ASSERT_TRUE(s.ok()) << s.status().message();
    store = std::move(*s);
  }
  std::string db() const { return dir.path() + "/db"; }
  std::string log() const { return testutil::readAll(db() + "/ops.log"); }
  testutil::TempDir dir;
  std::unique_ptr<Store> store;
};

TEST_F(StoreTest, OpensEmptyWithPrivateFiles) {
  EXPECT_EQ(store->Snapshot(), "{}");
  EXPECT_EQ(log(), "");
  struct stat st;
  ASSERT_EQ(::stat(db().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((db() + "/ops.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(store->put("p", "1", J("{}")).ok());
  // An empty reader only takes and releases the shared lock.
  store->Read([](const Table&) {});
  // compactLocked requires mu_ held exclusively; the lock is released at the end of the test.
  auto lock = store->lockForWrite();
  store->compactLocked();
  ASSERT_EQ(::stat((db() + "/data.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, WritesReplayFromTheLogAndReopeningCompacts) {
  ASSERT_TRUE(store->put("products", "p1", J(R"({"name":"Soap","stock":4})")).ok());
  ASSERT_TRUE(store->put("products", "empty", J("{}")).ok());
  ASSERT_TRUE(store->del("products", "gone").ok());
  // The empty document is logged without a "d" field, and the del of an absent id is still logged.
  EXPECT_EQ(log(),
            "{\"o\":\"put\",\"c\":\"products\",\"i\":\"p1\",\"d\":{\"name\":\"Soap\",\"stock\":4}}\n"
            "{\"o\":\"put\",\"c\":\"products\",\"i\":\"empty\"}\n"
            "{\"o\":\"del\",\"c\":\"products\",\"i\":\"gone\"}\n");
  reopen();
  // Reopening replayed three lines and therefore compacted, leaving an empty log and an image with
  // ids in byte order ("empty" before "p1").
  EXPECT_EQ(log(), "");
  EXPECT_EQ(S(store->Get("products", "p1")), R"({"name":"Soap","stock":4})");
  EXPECT_EQ(S(store->Get("products", "empty")), "{}");
  EXPECT_EQ(testutil::readAll(db() + "/data.json"),
            R"({"products":{"empty":{},"p1":{"name":"Soap","stock":4}}})");
}

TEST_F(StoreTest, CompactsPastThreeThousandLines) {
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(store->put("c", std::to_string(i), J(R"({"v":1})")).ok());
  // Exactly 3000 lines do not trigger compaction; the next put exceeds kCompactAfter and does.
  EXPECT_EQ(countLines(log()), 3000);
  ASSERT_TRUE(store->put("c", "last", J(R"({"v":2})")).ok());
  EXPECT_EQ(log(), "");
  EXPECT_NE(testutil::readAll(db() + "/data.json").find("\"last\":{\"v\":2}"), std::string::npos);
}

TEST_F(StoreTest, BrokenAndCutLogLinesAreSkippedAndNeverGlued) {
  ASSERT_TRUE(store->put("c", "a", J(R"({"v":1})")).ok());
  store.reset();
  std::string good = "{\"o\":\"put\",\"c\":\"c\",\"i\":\"b\",\"d\":{\"v\":2}}\n";
  // The garbage line is skipped and the following line applied, while the unterminated tail for
  // "x" is ignored.
  testutil::writeAll(db() + "/ops.log", "not json\n" + good + "{\"o\":\"put\",\"c\":\"c\",\"i\":\"x\",\"d\":{\"v");
  reopen();
  EXPECT_EQ(S(store->Get("c", "b")), R"({"v":2})");
  EXPECT_EQ(S(store->Get("c", "x")), "none");
  // Only a cut tail, nothing replayable: the tail goes so the next write starts a fresh line.
  store.reset();
  testutil::writeAll(db() + "/ops.log", "{\"o\":\"put\",\"c\":\"c\",\"i\":\"y\"");
  reopen();
  // If the cut tail were kept, this put would be glued onto it and lost on the next replay.
  ASSERT_TRUE(store->put("c", "z", J(R"({"v":3})")).ok());
  store.reset();
  reopen();
  EXPECT_EQ(S(store->Get("c", "z")), R"({"v":3})");
}

TEST_F(StoreTest, DamagedImageFailsToOpenAndIsKept) {
  store.reset();
  testutil::writeAll(db() + "/data.json", "{\"c\": {\"a\": ");
  auto s = Store::OpenStore(db());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.status().message().rfind("data.json is damaged: ", 0), 0u);
  EXPECT_EQ(testutil::readAll(db() + "/data.json"), "{\"c\": {\"a\": ");
  testutil::writeAll(db() + "/data.json", "[1,2]");
  EXPECT_FALSE(Store::OpenStore(db()).ok());
  testutil::writeAll(db() + "/data.json", "null");
  // A null image opens as an empty store.
  EXPECT_TRUE(Store::OpenStore(db()).ok());
}

TEST_F(StoreTest, PatchMergesObjectsAndReplacesTheRest) {
  ASSERT_TRUE(store->put("c", "d", J(R"({"a":{"c":2},"x":1,"arr":[1,2]})")).ok());
  ASSERT_TRUE(store->patch("c", "d", J(R"({"a":{"b":1},"arr":[3]})")).ok());
  EXPECT_EQ(S(store->Get("c", "d")), R"({"a":{"c":2,"b":1},"x":1,"arr":[3]})");
  ASSERT_TRUE(store->patch("c", "d", J(R"({"a":null})")).ok());
  EXPECT_EQ(S(store->Get("c", "d")), R"({"a":null,"x":1,"arr":[3]})");
  EXPECT_TRUE(store->patch("c", "nope", J("{}")).isMissing());
  // The failed patch of "nope" logged nothing: there is one put and two patches.
  EXPECT_EQ(countLines(log()), 3);
}

TEST_F(StoreTest, IncRoundsAndCreatesPaths) {
  ASSERT_TRUE(store->put("p", "a", J(R"({"s":"5","stockAt":3})")).ok());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store->inc("p", "a", "t", 0.1).ok());
  // Three steps of 0.1 sum to 0.30000000000000004 before rounding, which round2 brings back to
  // 0.3.
  EXPECT_EQ(*store->inc("p", "a", "t", 0), 0.3);
  // 0.005 scaled gives 0.5, plus 0.5000001 truncates to 1, so the result is -0.01, rounded away
  // from zero.
  EXPECT_EQ(*store->inc("p", "a", "neg", -0.005), -0.01);
  // The string "5" is not a number and counts as 0.
  EXPECT_EQ(*store->inc("p", "a", "s", 2), 2);
  // The number 3 at stockAt is not an object, so it is replaced by {} before "main" is set.
  EXPECT_EQ(*store->inc("p", "a", "stockAt.main", 4), 4);
  EXPECT_EQ(*store->inc("p", "a", "deep.x.y", 1.005), 1.01);
  EXPECT_EQ(S(store->Get("p", "a")),
            R"({"s":2,"stockAt":{"main":4},"t":0.3,"neg":-0.01,"deep":{"x":{"y":1.01}}})");
  EXPECT_TRUE(store->inc("p", "none", "s", 1).status().isMissing());
}

TEST_F(StoreTest, HugeOrNonFiniteNumbersAreRefused) {
  ASSERT_TRUE(store->put("p", "a", J(R"({"s":1e300})")).ok());
  for (double n : std::vector<double>{1e300, NAN, INFINITY, -INFINITY, 1e16}) {
    auto r = store->inc("p", "a", "t", n);
    EXPECT_FALSE(r.ok()) << n;
  }
  // The increment itself is small, but 1e300 + 1 exceeds the bound, so round2 refuses the sum.
  EXPECT_FALSE(store->inc("p", "a", "s", 1).ok());
  // The bound is inclusive: exactly 1e15 passes.
  EXPECT_EQ(*store->inc("p", "a", "t", 1e15), 1e15);
  ASSERT_TRUE(store->put("counters", "big", J(R"({"n":1e300})")).ok());
  EXPECT_FALSE(store->Counter("big").ok());
  EXPECT_EQ(*round2(2.675), 2.68);
  EXPECT_EQ(*round2(-2.675), -2.68);
  EXPECT_FALSE(round2(NAN).ok());
}

TEST_F(StoreTest, CountersStartAtOneAndTruncate) {
  // A counter name may contain a slash.
  EXPECT_EQ(*store->Counter("INV/25-26"), 1);
  EXPECT_EQ(*store->Counter("INV/25-26"), 2);
  ASSERT_TRUE(store->put("counters", "x", J(R"({"n":7.9,"other":1})")).ok());
  EXPECT_EQ(*store->Counter("x"), 8);
  EXPECT_EQ(S(store->Get("counters", "x")), R"({"n":8})");
}

TEST_F(StoreTest, HookAndGuardSeeLocalWritesOnly) {
  std::vector<std::string> seen;
  store->SetHook([&](const std::string& c, const std::string& id, const Doc* before, const Doc* after) {
    seen.push_back(c + "/" + id + " " + (before ? toJson(json::value(*before)) : "-") + " " +
                   (after ? toJson(json::value(*after)) : "-"));
  });
  store->SetGuard([](const std::string& c, const Doc* stored, Doc& next) {
    if (c == "products" && stored && !next.contains("stock")) next["stock"] = stored->at("stock");
  });
  ASSERT_TRUE(store->put("products", "p", J(R"({"stock":5})")).ok());
  ASSERT_TRUE(store->put("products", "p", J(R"({"name":"Oil"})")).ok());
  EXPECT_EQ(S(store->Get("products", "p")), R"({"name":"Oil","stock":5})");
  ASSERT_TRUE(store->put("products", "p", J(R"({"name":"Ghee"})"), true).ok());  // remote: no guard
  EXPECT_EQ(S(store->Get("products", "p")), R"({"name":"Ghee"})");
  ASSERT_TRUE(store->put("_private", "x", J("{}")).ok());
  ASSERT_TRUE(store->del("products", "absent").ok());
  ASSERT_TRUE(store->del("products", "p").ok());
  ASSERT_TRUE(store->Counter("n").ok());
  // The expected entries show that the remote put, the "_private" collection, the del of an absent
  // id and the counter never reach the hook. The second entry shows the guard copying stock into
  // the new document.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "products/p - {\"stock\":5}",
                      "products/p {\"stock\":5} {\"name\":\"Oil\",\"stock\":5}",
                      "products/p {\"name\":\"Ghee\"} -",
                  }));
}

TEST_F(StoreTest, SubscribersGetChangeMessagesAndAFullQueueDropsOnlyItsOwn) {
  auto slow = store->Subscribe();
  auto fast = store->Subscribe();
  int fastGot = 0;
  for (int i = 0; i < 300; ++i) {
    // The quote in each id checks that change messages escape it.
    ASSERT_TRUE(store->put("products", "p\"" + std::to_string(i), J("{}")).ok());
    while (fast->next(std::chrono::milliseconds(0))) ++fastGot;
  }
  EXPECT_EQ(fastGot, 300);
  int slowGot = 0;
  std::string first;
  while (auto m = slow->next(std::chrono::milliseconds(0))) {
    if (!slowGot) first = *m;
    ++slowGot;
  }
  // The slow subscriber keeps the first 256 messages; the remaining 44 are dropped for it alone.
  EXPECT_EQ(slowGot, 256);
  EXPECT_EQ(first, R"({"c":"products","i":"p\"0"})");
  store->Unsubscribe(fast);
  ASSERT_TRUE(store->del("products", "x").ok());
  EXPECT_FALSE(fast->next(std::chrono::milliseconds(0)));
  // Draining the slow queue above made room again, so it gets the new message while the
  // unsubscribed one does not.
  EXPECT_TRUE(slow->next(std::chrono::milliseconds(0)));
}

TEST_F(StoreTest, CallersNeverShareDocumentsWithTheStore) {
  Doc d = J(R"({"a":{"b":1}})");
  ASSERT_TRUE(store->put("c", "x", d).ok());
  d["a"].get_object()["b"] = 2;
  auto got = store->Get("c", "x");
  got->at("a").get_object()["b"] = 3;
  EXPECT_EQ(S(store->Get("c", "x")), R"({"a":{"b":1}})");
}

// A write that fails half-way (here: the file size limit) leaves no partial
// line, so the next successful write replays.
TEST_F(StoreTest, FailedWriteIsCutBackAndChangesNothing) {
  ASSERT_TRUE(store->put("c", "a", J(R"({"v":1})")).ok());
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit lim = old;
  // The limit leaves only 20 bytes more than the current log, too few for a line carrying 200
  // bytes. SIGXFSZ is ignored so the write fails with an error instead of ending the process.
  lim.rlim_cur = testutil::readAll(db() + "/ops.log").size() + 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  std::string big(200, 'x');
  Doc d;
  d["big"] = big;
  Status s = store->put("c", "b", d);
  auto sub = store->Subscribe();
  Status s2 = store->put("c", "b", d);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(s2.ok());
  EXPECT_EQ(s.kind(), "disk");
  // Neither failed put produced a change message.
  EXPECT_FALSE(sub->next(std::chrono::milliseconds(0)));
  EXPECT_EQ(S(store->Get("c", "b")), "none");
  // Succeeding here shows the failed writes left nothing in the log that this line could be glued
  // to.
  ASSERT_TRUE(store->put("c", "c", J(R"({"v":3})")).ok());
  reopen();
  EXPECT_EQ(S(store->Get("c", "a")), R"({"v":1})");
  EXPECT_EQ(S(store->Get("c", "c")), R"({"v":3})");
  EXPECT_EQ(S(store->Get("c", "b")), "none");
}

TEST_F(StoreTest, BatchesAreStoredAndReplayedWholeOrNotAtAll) {
  ASSERT_TRUE(store->put("products", "p", J(R"({"stock":5})")).ok());
  std::vector<BatchOp> ops(3);
  ops[0].kind = BatchOp::Kind::put;
  ops[0].c = "invoices";
  ops[0].id = "i1";
  ops[0].d = J(R"({"total":20})");
  ops[1].kind = BatchOp::Kind::inc;
  ops[1].c = "products";
  ops[1].id = "p";
  ops[1].path = "stock";
  ops[1].n = -2;
  ops[2] = ops[1];
  auto done = store->applyBatch(ops, "k");
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(toJson(json::array(done->results.begin(), done->results.end())), R"([{},{"v":3},{"v":1}])");
  EXPECT_TRUE(store->applyBatch(ops, "k")->repeated);
  // The log has the first put and one batch line; the repeated batch added nothing.
  EXPECT_EQ(countLines(log()), 2);

  ops[2].id = "absent";
  EXPECT_TRUE(store->applyBatch(ops, "k2").status().isMissing());
  EXPECT_EQ(countLines(log()), 2);

  // A batch line cut by a crash replays nothing of it.
  std::string full = log();
  store.reset();
  // The appended copy is the first 60 bytes of the batch line with no newline. Replay must skip it
  // and keep the state from the one whole batch.
  std::string cut = full + full.substr(full.find('\n') + 1, 60);
  testutil::writeAll(db() + "/ops.log", cut);
  reopen();
  EXPECT_EQ(S(store->Get("products", "p")), R"({"stock":1})");
  EXPECT_EQ(S(store->Get("invoices", "i1")), R"({"total":20})");
}

TEST_F(StoreTest, ConcurrentIncrementsAreNeverLost) {
  ASSERT_TRUE(store->put("products", "p", J(R"({"stock":0})")).ok());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) ASSERT_TRUE(store->inc("products", "p", "stock", -0.5).ok());
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads × 50 × -0.5 gives -100 only if no read-modify-write is lost under the exclusive
  // lock.
  EXPECT_EQ(S(store->Get("products", "p")), R"({"stock":-100})");
  reopen();
  EXPECT_EQ(S(store->Get("products", "p")), R"({"stock":-100})");
}

}  // namespace
}  // namespace vantorel
