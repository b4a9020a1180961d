// Local backups: dated copies of the whole store in the backups folder (at
// most 30), an extra copy in the owner's chosen folder, the download, and
// restoring a copy. Backups never hold users' salt or pinHash, and the files
// are 0600.
#pragma once

#include <string>

#include "core/router.h"
#include "core/session.h"

namespace vantorel {

inline constexpr size_t kKeepBackups = 30;

// Makes the daily backup (once a day: an existing file is kept) or, with
// onRequest, a new time-stamped one; returns the file name.
Result<std::string> backupOnce(App& app, bool onRequest);
// From 20 seconds after start-up, the daily backup every hour until quit.
void backupLoop(App& app);

// The store's table as data.json holds it, without users' PIN fields.
std::string backupText(App& app);

// Puts every document of the backup, users left out, into the store and
// returns how many. A body that is not a backup is refused before anything
// is written. A counter is never lowered.
Result<long long> restoreBackup(App& app, std::string_view text);

void addBackupRoutes(Router& r);

Response backupDownloadRoute(App& app, const Request& req, const Session& who);
Response backupsListRoute(App& app, const Request& req, const Session& who);
Response backupNowRoute(App& app, const Request& req, const Session& who);
Response restoreRoute(App& app, const Request& req, const Session& who);

}  // namespace vantorel
