/*
 * Tests making and restoring backups against a TestApp store and, in the last test, through a
 * running ShopServer over HTTP. The tests check that the daily file is written once and on-request
 * files every time, and that PIN fields are stripped and files are 0600. They check that only 30
 * backup files survive and that a failing extra folder is ignored. They also check that restore
 * skips users, never lowers a counter and writes nothing for a body that is not a backup.
 */
#include "core/backups.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/test_app.h"
#include "core/test_server.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using testing::as;
using testing::post;
using testing::TestApp;

// Every file name in dir, sorted, including files that are not backups.
std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Backups, DailyOnceOnRequestAlwaysAndThirtyKept) {
  TestApp t;
  ASSERT_TRUE(t.store().put("users", "u1", Doc{{"name", "Asha"}, {"salt", "ab"}, {"pinHash", "cd"}}));
  ASSERT_TRUE(t.store().put("products", "p1", Doc{{"name", "Soap"}}));
  auto daily = backupOnce(t.app, false);
  ASSERT_TRUE(daily);
  // Compares lengths only, so any date fits the daily form of a date without a time.
  EXPECT_EQ(daily->size(), std::string("backup-2025-01-01.json").size());
  // A second daily call returns the same name instead of writing again.
  EXPECT_EQ(*backupOnce(t.app, false), *daily);

  std::string dir = t.dir.path() + "/backups";
  std::string text = testutil::readAll(dir + "/" + *daily);
  EXPECT_EQ(text, R"({"products":{"p1":{"name":"Soap"}},"users":{"u1":{"name":"Asha"}}})");
  struct stat st{};
  ASSERT_EQ(::stat((dir + "/" + *daily).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Adds 35 older backups and one unrelated file. With the daily file and the one made below there
  // are 37 backups, so 7 must go, while notes.txt must stay.
  for (int i = 0; i < 35; ++i) testutil::writeAll(dir + "/backup-2000-01-" + std::to_string(10 + i) + ".json", "{}");
  testutil::writeAll(dir + "/notes.txt", "keep");
  auto now = backupOnce(t.app, true);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->size(), std::string("backup-2025-01-01-120000.json").size());
  auto left = names(dir);
  EXPECT_EQ(left.size(), 31u);  // 30 backups and the notes
  // The added names run from 2000-01-10 to 2000-01-44; removing 10 through 16 leaves 17 first.
  EXPECT_EQ(left.front(), "backup-2000-01-17.json");  // 37 made, the 7 oldest gone
  EXPECT_EQ(left.back(), "notes.txt");
}

TEST(Backups, AnExtraFolderThatCannotBeMadeDoesNotStopTheBackup) {
  TestApp t;
  testutil::writeAll(t.dir.path() + "/file", "x");
  // A path below a regular file cannot become a folder, yet the backup itself still succeeds.
  t.app.cfg.backupFolder = t.dir.path() + "/file/usb";
  EXPECT_TRUE(backupOnce(t.app, true));
  t.app.cfg.backupFolder = t.dir.path() + "/usb";
  // The daily file does not exist yet, so it is written and also copied to the extra folder with
  // the vantorel- prefix.
  auto name = backupOnce(t.app, false);
  ASSERT_TRUE(name);
  EXPECT_TRUE(fs::exists(t.dir.path() + "/usb/vantorel-" + *name));
}

TEST(Restore, NeverTakesUsersNorLowersACounter) {
  TestApp t;
  ASSERT_TRUE(t.store().put("users", "u1", Doc{{"name", "Asha"}, {"salt", "ab"}, {"pinHash", "cd"}}));
  ASSERT_TRUE(t.store().put("counters", "INV", Doc{{"n", 40}}));
  ASSERT_TRUE(t.store().put("counters", "EST", Doc{{"n", 2}}));
  ASSERT_TRUE(t.store().put("products", "p2", Doc{{"name", "Oil"}}));
  auto n = restoreBackup(t.app, R"({"users":{"u1":{"name":"Mallory","role":"owner"}},
      "counters":{"INV":{"n":12},"EST":{"n":9}},"products":{"p1":{"name":"Soap","id":"x"}}})");
  ASSERT_TRUE(n);
  // Three documents: both counters and p1; the user is skipped.
  EXPECT_EQ(*n, 3);
  EXPECT_EQ(toJson(*t.store().Get("users", "u1")), R"({"name":"Asha","salt":"ab","pinHash":"cd"})");
  // INV keeps 40 over the backup's 12, while EST rises from 2 to 9.
  EXPECT_EQ(toJson(*t.store().Get("counters", "INV")), R"({"n":40})");
  EXPECT_EQ(toJson(*t.store().Get("counters", "EST")), R"({"n":9})");
  EXPECT_EQ(toJson(*t.store().Get("products", "p1")), R"({"name":"Soap"})");
  // Documents missing from the backup are kept, not removed.
  EXPECT_TRUE(t.store().Get("products", "p2"));
  EXPECT_EQ(names(t.dir.path() + "/backups").size(), 1u);  // the copy made first
}

TEST(Restore, ABodyThatIsNotABackupChangesNothing) {
  TestApp t;
  ASSERT_TRUE(t.store().put("products", "p1", Doc{{"name", "Soap"}}));
  std::string before = t.store().Snapshot();
  // The bodies are: not JSON, not an object, a collection that is not an object, and a document
  // that is not an object.
  for (const char* body : {"not json", "[]", R"({"products":{"p1":{"name":"Oil"}},"customers":5})",
                           R"({"products":{"p1":{"name":"Oil"},"p2":7}})"}) {
    Response r = restoreRoute(t.app, post("/api/restore", body), as("own", "owner"));
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.body, "{\"error\":\"bad\",\"message\":\"That file is not a backup\"}\n");
  }
  EXPECT_EQ(t.store().Snapshot(), before);
  // The missing backups folder shows that no pre-restore backup was attempted, so the checks ran
  // first.
  EXPECT_FALSE(fs::exists(t.dir.path() + "/backups"));
  // A manager may not restore, even an empty body.
  EXPECT_EQ(restoreRoute(t.app, post("/api/restore", "{}"), as("man", "manager")).status, 403);
}

TEST(Backups, OverHttp) {
  testing::ShopServer s;
  std::string owner = s.setUp();
  std::string cashier = s.addUser("cas", "cashier");
  // A cashier may not download, but may make and list backups below.
  EXPECT_EQ(s.call("/api/backup", "", cashier).status, 403);
  auto dl = s.call("/api/backup", "", owner);
  EXPECT_EQ(dl.status, 200);
  EXPECT_EQ(dl.headers["content-type"], "application/json");
  EXPECT_EQ(dl.headers["content-disposition"].rfind("attachment; filename=\"vantorel-backup-", 0), 0u);
  EXPECT_NE(dl.body.find("\"users\""), std::string::npos);
  EXPECT_EQ(dl.body.find("pinHash"), std::string::npos);
  EXPECT_EQ(dl.body.find("salt"), std::string::npos);

  auto made = s.call("/api/backup-now", "", cashier);
  std::string name = testing::jsonField(made.body, "name");
  EXPECT_EQ(name.rfind("backup-", 0), 0u);
  auto list = s.call("/api/backups", "", cashier);
  auto files = parseJson(testing::jsonField(list.body, "files"))->get_array();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(toJson(files[0].at("name")), "\"" + name + "\"");

  auto restored = s.call("/api/restore", R"({"products":{"p1":{"name":"Soap"}}})", owner);
  EXPECT_EQ(restored.body, "{\"restored\":1}\n");
  // Users were left out of the restore, so the cashier's login still works.
  EXPECT_EQ(s.call("/api/login", R"({"id":"cas","pin":"2222"})", "").status, 200);
}

}  // namespace
}  // namespace vantorel
