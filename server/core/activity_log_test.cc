/*
 * Tests the activity log. Table-driven cases check which fields auditChanges reports and which
 * text auditSummary picks, and fixed ids check auditRecordId's format and sort order. audit runs
 * end to end on a TestApp. A store seeded straight from data.json with 30,000 records, with
 * auditSeq set just below a multiple of 200, checks pruning.
 */
#include "core/activity_log.h"

#include <filesystem>

#include "core/test_app.h"

namespace vantorel {
namespace {

using testing::TestApp;

Doc obj(std::string_view text) { return parseJson(text)->get_object(); }

TEST(ActivityLog, ChangesListOnlyPlainFieldsThatDiffer) {
  struct Case {
    const char* before;
    const char* after;
    const char* changes;
  } cases[] = {
      {R"({"price":10,"updatedAt":1})", R"({"price":12,"updatedAt":2})", R"({"price":[10,12]})"},
      {R"({"price":10,"updatedAt":1})", R"({"price":10,"updatedAt":2})", "{}"},
      {R"({"tags":["a"],"addr":{"x":1}})", R"({"tags":["b"],"addr":{"x":2}})", "{}"},
      {R"({"pinHash":"a","salt":"b"})", R"({"pinHash":"c","salt":"d"})", "{}"},
      {R"({"name":"Soap"})", R"({"name":"Soap","mrp":20})", R"({"mrp":[null,20]})"},
      {R"({"name":"Soap","mrp":20})", R"({"name":"Soap"})", "{}"},  // removed keys are not listed
      {R"({"qty":5})", R"({"qty":5.0})", "{}"},
      {R"({"qty":5})", R"({"qty":"5"})", "{}"},  // the same text
      {R"({"on":true})", R"({"on":false})", R"({"on":[true,false]})"},
  };
  // Each case compares the JSON text of the changes; the streamed pair names the failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(toJson(auditChanges(obj(c.before), obj(c.after))), c.changes) << c.before << " → " << c.after;
  }
}

TEST(ActivityLog, AtMostTwelveChanges) {
  Doc before, after;
  // before is empty, so all 20 keys differ from null and the cap leaves 12.
  for (int i = 0; i < 20; ++i) after["k" + std::to_string(i)] = i;
  EXPECT_EQ(auditChanges(before, after).size(), 12u);
}

TEST(ActivityLog, SummaryNamesTheDocument) {
  struct Case {
    const char* doc;
    const char* ref;
  } cases[] = {
      {R"({"no":"INV/25-26/0001","name":"x"})", "INV/25-26/0001"},
      {R"({"name":"Soap"})", "Soap"},
      {R"({"customer":{"name":"Ravi"}})", "Ravi"},
      {R"({"customer":{"phone":"1"},"category":"Soaps"})", "Soaps"},
      {R"({"no":12})", "12"},
      {R"({"qty":1})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(auditSummary(obj(c.doc)), c.ref) << c.doc;
}

TEST(ActivityLog, IdsSortByTime) {
  // A small millisecond value is padded to 13 digits, and a sequence of 100001 wraps to 1 by the
  // modulo 100000.
  EXPECT_EQ(auditRecordId(1700000000123, 7), "a170000000012300007");
  EXPECT_EQ(auditRecordId(5, 100001), "a000000000000500001");
  // Milliseconds lead the id, so a later millisecond sorts after even the largest sequence.
  EXPECT_LT(auditRecordId(1700000000123, 99999), auditRecordId(1700000000124, 1));
}

TEST(ActivityLog, RecordsAddEditDeleteAndSkipsUnloggedCollections) {
  TestApp t;
  Session who = testing::as("u1", "manager", "Asha");
  Doc soap = obj(R"({"name":"Soap","price":10})");
  audit(t.app, who, "add", "products", "p1", nullptr, &soap);
  Doc dearer = obj(R"({"name":"Soap","price":12,"updatedAt":5})");
  audit(t.app, who, "edit", "products", "p1", &soap, &dearer);
  audit(t.app, who, "edit", "products", "p1", &dearer, &dearer);  // no change: no record
  Doc ravi = obj(R"({"name":"Ravi"})");
  // The delete passes the document as after, so ref still comes from it.
  audit(t.app, who, "delete", "customers", "c1", nullptr, &ravi);
  // Every skipped collection writes nothing, so only three records remain: the add, the price edit
  // and the delete.
  for (const char* c : {"drafts", "counters", "audit", "batches", "alerts"}) {
    audit(t.app, who, "add", c, "x", nullptr, &soap);
  }

  // With an empty sort key and a limit of 0, the assertions expect the records in the order they
  // were written.
  auto recs = t.store().Query("audit", {}, "", false, 0);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(toJson(recs[0]["op"]), R"("add")");
  EXPECT_EQ(toJson(recs[0]["ref"]), R"("Soap")");
  EXPECT_EQ(toJson(recs[0]["changes"]), "{}");
  EXPECT_EQ(toJson(recs[0]["user"]), R"("Asha")");
  EXPECT_EQ(toJson(recs[0]["role"]), R"("manager")");
  EXPECT_EQ(toJson(recs[1]["changes"]), R"({"price":[10,12]})");
  EXPECT_EQ(toJson(recs[2]["op"]), R"("delete")");
  EXPECT_EQ(toJson(recs[2]["ref"]), R"("Ravi")");
  EXPECT_EQ(toJson(recs[2]["c"]), R"("customers")");
}

TEST(ActivityLog, TheTwoHundredthRecordPrunesTheOldestFiveThousand) {
  testutil::TempDir dir;
  // 30,000 old records written straight into the image.
  std::string image = R"({"audit":{)";
  // Records have at from 1000 to 30999 and ids in the same format, so all sort older than the
  // record the test writes.
  for (int i = 0; i < 30000; ++i) {
    if (i) image += ',';
    image += "\"" + auditRecordId(1000 + i, i) + "\":{\"at\":" + std::to_string(1000 + i) + "}";
  }
  image += "}}";
  std::filesystem::create_directories(dir.path() + "/db");
  testutil::writeAll(dir.path() + "/db/data.json", image);
  App app;
  app.store = std::move(*Store::OpenStore(dir.path() + "/db"));
  // A sequence of 199 makes the next audit the 200th, which triggers pruneAudit.
  app.auditSeq = 199;
  Doc d = obj(R"({"name":"Soap"})");
  audit(app, testing::as("u1", "owner"), "add", "products", "p1", nullptr, &d);
  // 30,000 + 1 = 30,001 is above 30,000, so the 5000 oldest go: 25,001 remain, and the oldest left
  // has at 1000 + 5000 = 6000.
  EXPECT_EQ(app.store->Count("audit"), 25001u);
  auto oldest = app.store->Query("audit", {}, "at", false, 1);
  EXPECT_EQ(toJson(oldest[0]["at"]), "6000");
}

}  // namespace
}  // namespace vantorel
