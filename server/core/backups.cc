/*
 * Writes, lists, downloads and restores JSON copies of the whole store, all built by backupText,
 * which leaves out users' salt and pinHash. backupOnce names a file by the local date (daily) or
 * by date and time (on request), writes it atomically with mode 0600, trims the folder to the
 * newest kKeepBackups files and copies it to the configured extra folder. backupLoop calls it
 * hourly. restoreBackup checks a whole body first, takes a backup of the current state, then puts
 * each document except users.
 */
#include "core/backups.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "core/access.h"
#include "core/log.h"
#include "store/oplog.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

std::string backupsDir(const App& app) { return app.dataDir + "/backups"; }

bool isBackupName(const std::string& name) {
  // Needs "backup-" (7 characters), ".json" (5) and at least one character between them, hence
  // more than 12; any other file in the folder is ignored.
  return name.size() > 12 && name.rfind("backup-", 0) == 0 && name.substr(name.size() - 5) == ".json";
}

// Backup file names, oldest first (the names sort by time).
std::vector<std::string> backupNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that is missing or unreadable yields an empty list, not an error.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (isBackupName(name)) names.push_back(name);
  }
  // backupOnce trims from the front of this order, so the first names must be the oldest.
  std::sort(names.begin(), names.end());
  return names;
}

bool makeDir(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Also true when the folder already existed.
  return fs::is_directory(dir, ec);
}

Status writeBackupFile(const std::string& path, const std::string& text) {
  if (Status s = writeFileAtomic(path, text); !s) return s;
  ::chmod(path.c_str(), 0600);
  return Status();
}

}  // namespace

std::string backupText(App& app) {
  return app.store->Snapshot([](const std::string& c, const Doc& stored, Doc& copy) {
    // Only user documents holding salt or pinHash get a stripped copy; every other document is
    // left as stored.
    if (c != "users" || (!stored.contains("salt") && !stored.contains("pinHash"))) return false;
    copy = stored;
    copy.erase("salt");
    copy.erase("pinHash");
    return true;
  });
}

Result<std::string> backupOnce(App& app, bool onRequest) {
  std::string dir = backupsDir(app);
  if (!makeDir(dir)) return Status::error("backup", "cannot create the folder " + dir);
  // The daily name carries only the date, so there is one such file per day; requests add the
  // time, so each one makes a new file.
  std::string name = "backup-" + localTime(onRequest ? "%Y-%m-%d-%H%M%S" : "%Y-%m-%d") + ".json";
  std::string path = dir + "/" + name;
  std::error_code ec;
  // An existing daily file means today's backup is done: its name is returned and nothing is
  // written.
  if (!onRequest && fs::exists(path, ec)) return name;

  std::string text = backupText(app);
  if (Status s = writeBackupFile(path, text); !s) return Status::error("backup", s.message());

  auto names = backupNames(dir);
  // Keeps the newest kKeepBackups names by removing from the oldest end. With 37 files, i runs
  // from 0 to 6 and 7 files are removed. On-request and daily files count alike.
  for (size_t i = 0; i + kKeepBackups < names.size(); ++i) fs::remove(dir + "/" + names[i], ec);

  // Read through configCopy so cfgMu is held only while copying. An extra folder that cannot be
  // made, or a write there that fails, does not fail the backup.
  std::string extra = app.configCopy().backupFolder;
  if (!extra.empty() && makeDir(extra)) (void)writeBackupFile(extra + "/vantorel-" + name, text);
  return name;
}

void backupLoop(App& app) {
  // The first pass waits 20 seconds and is skipped if quit comes first. Each hourly pass after
  // that writes only when the day's file is missing.
  if (app.quit.waitFor(std::chrono::seconds(20))) return;
  do {
    if (auto r = backupOnce(app, false); !r) logLine("backup failed: " + r.status().message());
  } while (!app.quit.waitFor(std::chrono::hours(1)));
}

Result<long long> restoreBackup(App& app, std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return Status::error("bad", "That file is not a backup");
  // The whole file is checked before the first write, so that a body that is
  // not a backup changes nothing.
  for (const auto& col : parsed->get_object()) {
    if (!col.value().is_object()) return Status::error("bad", "That file is not a backup");
    for (const auto& doc : col.value().get_object()) {
      if (!doc.value().is_object()) return Status::error("bad", "That file is not a backup");
    }
  }
  (void)backupOnce(app, true);  // the state before the restore; its failure does not stop it

  long long count = 0;
  for (auto& col : parsed->get_object()) {
    std::string c(col.key());
    // Users and their PINs never come from a backup.
    if (c == "users") continue;
    for (auto& entry : col.value().get_object()) {
      std::string id(entry.key());
      Doc& doc = entry.value().get_object();
      // The id lives in the key, so an id field inside the document is dropped before put.
      doc.erase("id");
      if (c == "counters") {
        // An older backup must not lower a series while newer bills stay.
        auto stored = app.store->Get(c, id);
        auto have = toNum(stored ? stored->if_contains("n") : nullptr);
        auto want = toNum(doc.if_contains("n"));
        // Keeps the stored n when it is a number and the backup's n is missing, not a number, or
        // lower. Stored 40 with backup 12 keeps 40; stored 2 with backup 9 gives 9.
        if (have.second && (!want.second || have.first > want.first)) doc["n"] = have.first;
      }
      // A disk error stops the restore here; documents already put stay written.
      if (Status s = app.store->put(c, id, doc); !s) return Status::error("disk", s.message());
      ++count;
    }
  }
  return count;
}

Response backupDownloadRoute(App& app, const Request&, const Session& who) {
  // Rank 2 and above may download. The body is built fresh from the store, not read from a backup
  // file.
  if (roleRank(who.Role) < 2) return errorReply(403, "role", "Only a manager or owner can download backups");
  Response r;
  r.headers = {{"Content-Type", "application/json"},
               {"Content-Disposition", "attachment; filename=\"vantorel-backup-" + localTime("%Y-%m-%d") + ".json\""},
               {"Cache-Control", "no-store"}};
  r.body = backupText(app);
  return r;
}

Response backupsListRoute(App& app, const Request&, const Session&) {
  std::string dir = backupsDir(app);
  auto names = backupNames(dir);
  json::array files;
  // Walks backupNames in reverse, so the newest file is listed first.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    std::error_code ec;
    auto size = fs::file_size(dir + "/" + *it, ec);
    if (ec) continue;  // removed while listing
    files.emplace_back(json::object{{"name", *it}, {"size", static_cast<double>(size)}});
  }
  return jsonReply(json::object{{"folder", dir}, {"files", std::move(files)}, {"extra", app.configCopy().backupFolder}});
}

Response backupNowRoute(App& app, const Request&, const Session&) {
  auto name = backupOnce(app, true);
  if (!name) return errorReply(500, "backup", name.status().message());
  return jsonReply(json::object{{"name", *name}});
}

Response restoreRoute(App& app, const Request& req, const Session& who) {
  // Restoring needs rank 3. Errors of kind bad become 400; all others become 500.
  if (roleRank(who.Role) < 3) return errorReply(403, "role", "Only the owner can restore a backup");
  auto n = restoreBackup(app, req.body);
  if (!n) {
    if (n.status().kind() == "bad") return errorReply(400, "bad", "That file is not a backup");
    return errorReply(500, "disk", n.status().message());
  }
  return jsonReply(json::object{{"restored", *n}});
}

void addBackupRoutes(Router& r) {
  r.add("/api/backup", withLogin(backupDownloadRoute));
  r.add("/api/backups", withLogin(backupsListRoute));
  r.add("/api/backup-now", withLogin(backupNowRoute));
  r.add("/api/restore", withLogin(restoreRoute));
}

}  // namespace vantorel
