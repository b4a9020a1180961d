// /api/batch on the real program: all or nothing, and never twice.
#include <gtest/gtest.h>
#include <signal.h>

#include "core/test_server.h"

namespace vantorel {
namespace {

using testing::jsonField;

// A sale: one invoice put and three increments. The expected results are {} for the put and the
// new value for each inc: stock 10 − 2 = 8, stockAt.main absent so 0 − 2 = −2, and balance 0 + 110
// = 110.
const char* kSale = R"({"key":"save-1","ops":[
  {"op":"put","c":"invoices","i":"INV-1","d":{"no":"INV/25-26/0001","total":110}},
  {"op":"inc","c":"products","i":"p1","f":"stock","n":-2},
  {"op":"inc","c":"products","i":"p1","f":"stockAt.main","n":-2},
  {"op":"inc","c":"customers","i":"c1","f":"balance","n":110}]})";

class BatchTest : public ::testing::Test {
 protected:
  // Each test starts with a set-up shop, product p1 with stock 10, and customer c1 with balance 0.
  void SetUp() override {
    token = shop.setUp();
    ASSERT_EQ(shop.call("/api/put", R"({"c":"products","i":"p1","d":{"name":"Soap","stock":10}})", token).status, 200);
    ASSERT_EQ(shop.call("/api/put", R"({"c":"customers","i":"c1","d":{"name":"Asha","balance":0}})", token).status, 200);
  }
  // Returns the /api/doc answer for one document, compared as raw text.
  std::string doc(const std::string& c, const std::string& i) {
    return shop.call("/api/doc?c=" + c + "&i=" + i, "", token).body;
  }
  vantorel::testing::ShopServer shop;
  std::string token;
};

TEST_F(BatchTest, AppliesEverythingOnceAndRepeatsTheAnswer) {
  auto r = shop.call("/api/batch", kSale, token);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "{\"ok\":true,\"results\":[{},{\"v\":8},{\"v\":-2},{\"v\":110}]}\n");
  // The answer was lost; the counter sends the same save again.
  auto again = shop.call("/api/batch", kSale, token);
  // Same key, same body: the saved answer comes back, and stock stays 8, not 6.
  EXPECT_EQ(again.body, r.body);
  EXPECT_EQ(doc("products", "p1"), "{\"exists\":true,\"doc\":{\"name\":\"Soap\",\"stock\":8,\"stockAt\":{\"main\":-2}}}\n");
  EXPECT_EQ(doc("customers", "c1"), "{\"exists\":true,\"doc\":{\"name\":\"Asha\",\"balance\":110}}\n");
  EXPECT_NE(doc("invoices", "INV-1").find("INV/25-26/0001"), std::string::npos);

  // It survives a kill and restart.
  shop.server->stop(SIGKILL);
  testutil::Server again2(shop.dir.path(), shop.port);
  ASSERT_TRUE(again2.waitReady());
  EXPECT_EQ(doc("customers", "c1"), "{\"exists\":true,\"doc\":{\"name\":\"Asha\",\"balance\":110}}\n");
  EXPECT_EQ(shop.call("/api/batch", kSale, token).body, r.body);
  EXPECT_NE(doc("products", "p1").find("\"stock\":8"), std::string::npos);
}

TEST_F(BatchTest, OneFailingChangeStopsTheWholeBatch) {
  // Each case must fail with its status and leave p1 and INV-2 as they were, even when the earlier
  // ops in it are valid.
  struct Case {
    const char* body;
    int status;
  } cases[] = {
      // The customer does not exist: the bill and the stock stay as they were.
      {R"({"key":"k1","ops":[{"op":"put","c":"invoices","i":"INV-2","d":{"total":5}},
          {"op":"inc","c":"products","i":"p1","f":"stock","n":-1},
          {"op":"inc","c":"customers","i":"nobody","f":"balance","n":5}]})", 404},
      {R"({"key":"k2","ops":[{"op":"inc","c":"products","i":"p1","f":"stock","n":-1},
          {"op":"put","c":"b_invoices","i":"x","d":{}}]})", 403},
      {R"({"key":"k3","ops":[{"op":"inc","c":"products","i":"p1","f":"stock","n":-1},
          {"op":"put","c":"users","i":"u9","d":{"name":"X","role":"owner"}}]})", 403},
      {R"({"key":"k4","ops":[{"op":"inc","c":"products","i":"p1","f":"stock","n":1e300}]})", 400},
      {R"({"key":"k5","ops":[{"op":"inc","c":"products","i":"p1","f":"stock","n":"1"}]})", 400},
      {R"({"key":"k6","ops":[{"op":"burn","c":"products","i":"p1"}]})", 400},
      {R"({"key":"k7","ops":[]})", 400},
      {R"({"key":"k8","ops":[{"op":"inc","c":"counters","i":"INV","f":"n","n":-5}]})", 403},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shop.call("/api/batch", c.body, token).status, c.status) << c.body;
  }
  EXPECT_EQ(doc("invoices", "INV-2"), "{\"exists\":false}\n");
  // Stock is still 10 and there is no stockAt field, so no case applied any increment.
  EXPECT_EQ(doc("products", "p1"), "{\"exists\":true,\"doc\":{\"name\":\"Soap\",\"stock\":10}}\n");

  // A cashier is refused deleting an invoice and writing meta, but may post the sale itself; a
  // call with no token gets 401.
  std::string cashier = shop.addUser("cash1", "cashier");
  EXPECT_EQ(shop.call("/api/batch", R"({"ops":[{"op":"del","c":"invoices","i":"INV-1"}]})", cashier).status, 403);
  EXPECT_EQ(shop.call("/api/batch", R"({"ops":[{"op":"put","c":"meta","i":"settings","d":{}}]})", cashier).status, 403);
  EXPECT_EQ(shop.call("/api/batch", kSale, "").status, 401);
  // kSale has not been sent before in this test, so this call applies it.
  EXPECT_EQ(shop.call("/api/batch", kSale, cashier).status, 200);
}

}  // namespace
}  // namespace vantorel
