/*
 * Drives configRoute directly against a test app, then reads the saved file back.
 */
#include "core/config_route.h"

#include "core/config.h"
#include "core/test_app.h"

namespace vantorel {
namespace {

using testing::as;
using testing::post;

TEST(ConfigRoute, OnlyAllowedValuesAreKept) {
  testing::TestApp t;
  Session owner = as("own", "owner");
  EXPECT_EQ(configRoute(t.app, post("/api/config", "{}"), as("man", "manager")).status, 403);

  // 70 is not an allowed bill width and 9 is beyond the five-copy limit, so both fields stay at
  // zero.
  configRoute(t.app, post("/api/config", R"({"billWidth":70,"a4Copies":9})"), owner);
  EXPECT_EQ(t.app.cfg.billWidth, 0);
  EXPECT_EQ(t.app.cfg.a4Copies, 0);
  std::string printers;
  // Builds 250 printer names so the result shows the cap of 200.
  for (int i = 0; i < 250; ++i) printers += (i ? ",\"p" : "\"p") + std::to_string(i) + "\"";
  // The key is spelled BillWidth here, and the test still expects billWidth to become 80.
  Response r = configRoute(t.app, post("/api/config", R"({"BillWidth":80,"a4Copies":2,"billPrinter":"  ip:10.0.0.9 ",
      "noCut":true,"autoStart":true,"knownPrinters":[)" + printers + "]}"), owner);
  EXPECT_EQ(t.app.cfg.billWidth, 80);
  EXPECT_EQ(t.app.cfg.a4Copies, 2);
  EXPECT_EQ(t.app.cfg.billPrinter, "ip:10.0.0.9");
  EXPECT_TRUE(t.app.cfg.noCut);
  EXPECT_EQ(t.app.cfg.knownPrinters.size(), 200u);
  EXPECT_EQ(testing::replyJson(r).get_object().at("autoStart"), json::value(false));

  // Reloading the file shows that the route wrote what it kept.
  Config saved = loadConfig(t.dir.path() + "/config.json");
  EXPECT_EQ(saved.billWidth, 80);
  EXPECT_EQ(saved.knownPrinters.size(), 200u);
  // A body that does not parse changes nothing and answers the settings.
  Response same = configRoute(t.app, post("/api/config", "{oops"), owner);
  EXPECT_EQ(toJson(testing::replyJson(same).get_object().at("config").get_object().at("billWidth")), "80");
}

}  // namespace
}  // namespace vantorel
