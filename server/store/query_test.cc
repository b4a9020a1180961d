/*
 * Tests the operator rules of match case by case. It then uses a real store in a temporary folder
 * to check how Query orders, filters and limits documents and what Count reports. The store tests
 * add documents with put and read back each result's id field.
 */
#include "store/query.h"

#include <gtest/gtest.h>

#include "store/store.h"
#include "test_util.h"

namespace vantorel {
namespace {

// Dereferences without checking, so every text given here must be valid JSON.
json::value J(const char* text) { return *parseJson(text); }

TEST(Match, OperatorsFollowTheComparisonRules) {
  struct Case {
    const char* field;  // nullptr: the field is absent
    const char* op;
    const char* value;
    bool holds;
  } cases[] = {
      {"1", ">", "0", true},          {"0.5", ">", "0", true},      {"0", ">", "0", false},
      {"-2", ">", "0", false},        {nullptr, ">", "0", false},   {"null", ">", "0", false},
      {"5", "==", "5.0", true},       {"\"5\"", "==", "5", false},  {"5", "==", "\"5\"", false},
      {nullptr, "!=", "\"cancelled\"", true},                       {nullptr, "!=", "null", false},
      {"null", "==", "null", true},   {"\"open\"", "!=", "\"open\"", false},
      {"\"2025-03-31\"", "<", "\"2025-04-01\"", true},              {"\"2025-04-01\"", "<", "\"2025-04-01\"", false},
      {"\"2025-04-01\"", "<=", "\"2025-04-01\"", true},             {"\"2025-04-02\"", ">=", "\"2025-04-01\"", true},
      {"[\"a\",\"x\"]", "array-contains", "\"x\"", true},           {"\"x\"", "array-contains", "\"x\"", false},
      {"[1,2]", "array-contains", "2.0", true},                     {"[[1]]", "==", "[[1]]", false},
      {"{\"a\":1}", "==", "{\"a\":1}", false},                      {"true", "==", "true", true},
      {"true", "==", "1", false},     {"1", "in", "[1]", false},    {"10", "<", "\"9\"", true},
  };
  for (const auto& c : cases) {
    // An absent field is passed as a null pointer, which is distinct from a field holding JSON
    // null.
    json::value field = c.field ? J(c.field) : json::value();
    EXPECT_EQ(match(c.field ? &field : nullptr, c.op, J(c.value)), c.holds)
        << (c.field ? c.field : "(absent)") << " " << c.op << " " << c.value;
  }
}

class QueryTest : public ::testing::Test {
 protected:
  // Opens the store in a db folder inside the fixture's temporary folder; the result is
  // dereferenced unchecked.
  void SetUp() override { store = std::move(*Store::OpenStore(dir.path() + "/db")); }
  void add(const std::string& c, const std::string& id, const char* doc) {
    ASSERT_TRUE(store->put(c, id, J(doc).get_object()).ok());
  }
  std::vector<std::string> ids(const std::vector<Doc>& docs) {
    std::vector<std::string> out;
    for (const auto& d : docs) out.emplace_back(d.at("id").get_string());
    return out;
  }
  testutil::TempDir dir;
  std::unique_ptr<Store> store;
};

TEST_F(QueryTest, OrdersByIdThenByFieldWithValuelessLast) {
  add("p", "b", R"({"name":"Soap","createdAt":2})");
  add("p", "a", R"({"name":"Soap","createdAt":3})");
  // Document c carries its own "id" field, yet Query reports "c", so the stored id wins.
  add("p", "c", R"({"name":"Oil","id":"stale"})");
  EXPECT_EQ(ids(store->Query("p", {}, "", false, 0)), (std::vector<std::string>{"a", "b", "c"}));
  // Descending by createdAt puts a (3) before b (2); c has no createdAt and comes last in both
  // directions.
  EXPECT_EQ(ids(store->Query("p", {}, "createdAt", true, 0)), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ids(store->Query("p", {}, "createdAt", false, 0)), (std::vector<std::string>{"b", "a", "c"}));
  // Equal names: ids decide, ascending, in both directions.
  EXPECT_EQ(ids(store->Query("p", {}, "name", false, 0)), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(ids(store->Query("p", {}, "name", true, 0)), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(store->Query("none", {}, "", false, 10).empty());
  EXPECT_EQ(store->Count("p"), 3u);
  EXPECT_EQ(store->Count("none"), 0u);
}

TEST_F(QueryTest, ConditionsAllHoldAndLimitsAreBounded) {
  for (int i = 0; i < 5100; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "i%05d", i);
    add("inv", id, i % 2 ? R"({"status":"open","amt":1})" : R"({"status":"cancelled","amt":0})");
  }
  // Odd i are open with amt 1, so 2550 of the 5100 pass both conditions; the 9000 limit becomes
  // 5000, which does not cut them.
  auto open = store->Query("inv", {{"status", "==", json::value("open")}, {"amt", ">", json::value(0)}},
                           "", false, 9000);
  EXPECT_EQ(open.size(), 2550u);
  // Limits of 0, -1 and 9000 all fall back to 5000 of the 5100 documents.
  EXPECT_EQ(store->Query("inv", {}, "", false, 0).size(), 5000u);
  EXPECT_EQ(store->Query("inv", {}, "", false, -1).size(), 5000u);
  EXPECT_EQ(store->Query("inv", {}, "", false, 9000).size(), 5000u);
  EXPECT_EQ(store->Query("inv", {}, "amt", true, 3).size(), 3u);
  // Descending by amt puts the amt 1 documents first, and ties go by id ascending, giving i00001
  // then i00003.
  EXPECT_EQ(ids(store->Query("inv", {}, "amt", true, 2)), (std::vector<std::string>{"i00001", "i00003"}));
  // "in" is not a known operator, so nothing matches.
  EXPECT_TRUE(store->Query("inv", {{"status", "in", json::value("open")}}, "", false, 10).empty());
}

}  // namespace
}  // namespace vantorel
