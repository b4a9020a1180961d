// The store's write log, ops.log: JSON Lines, one record per line, each
// record {"o":"put"|"del","c":collection,"i":id[,"d":document]}.
//
// A line counts only once its line feed is on disk. A write or flush that
// fails cuts the file back to its length before the write, so the next
// record never glues onto a broken tail.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/json.h"
#include "store/status.h"

namespace vantorel {

struct OpRecord {
  std::string o;  // "put" or "del"
  std::string c;
  std::string i;
  const json::object* d = nullptr;  // put only; null or empty: no "d" key
};

// Serialises one record with its closing line feed.
std::string opLine(const OpRecord& rec);

// Several records as one line {"o":"batch","b":[record, …]}, so that they
// are stored, and replayed, all together or not at all.
std::string batchLine(const std::vector<OpRecord>& recs);

// Reads every line of the log at path and calls onRecord(op, collection, id,
// document-or-null) for each that parses. Returns the number of records; a
// missing file gives 0. An unterminated last line (a write cut short by a
// crash or power loss) is cut off the file so that appends start clean.
Result<long long> replayLog(const std::string& path,
                            const std::function<void(std::string_view, const std::string&,
                                                     const std::string&, json::object*)>& onRecord);

// Append handle of the log. Not thread-safe: the store's write lock guards it.
class OpLog {
 public:
  OpLog() = default;
  OpLog(const OpLog&) = delete;
  OpLog& operator=(const OpLog&) = delete;
  ~OpLog();

  Status open(const std::string& path);
  // Writes the text and flushes it to disk; on any failure the file is cut
  // back to where it was and the error returned.
  Status append(std::string_view text);
  // Empties the log after a compaction.
  Status clear();
  off_t size() const { return size_; }

 private:
  int fd_ = -1;
  off_t size_ = 0;
};

// Writes data to path whole: path.tmp (0600), flushed, then renamed over path,
// and the folder flushed so the rename survives a power loss.
Status writeFileAtomic(const std::string& path, std::string_view data);

// Reads a whole file; kind "absent" when it does not exist.
Result<std::string> readFile(const std::string& path);

}  // namespace vantorel
