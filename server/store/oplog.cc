/*
 * Keeps the store's append-only operation log and its file helpers. opLine and batchLine turn
 * records into single JSON lines. OpLog::append writes and flushes each line, and on failure trims
 * the file back to size_, the length that open read and clear resets. replayLog reads the lines
 * back at start-up, hands each well-formed record to a callback and cuts off an unterminated tail.
 * writeFileAtomic and readFile replace and read whole files.
 */
#include "store/oplog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace vantorel {
namespace {

Status sysError(const std::string& what) {
  return Status::error("disk", what + ": " + std::strerror(errno));
}

// Loops because write may take only part of the data or be interrupted by a signal; an interrupted
// call is retried, not reported.
Status writeAll(int fd, std::string_view data, const std::string& name) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return sysError("write " + name);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Status();
}

std::string dirOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

using RecordFn = std::function<void(std::string_view, const std::string&, const std::string&, json::object*)>;

// Hands one parsed record to onRecord; false when it is not a record.
bool replayRecord(json::object& rec, const RecordFn& onRecord) {
  auto* o = rec.if_contains("o");
  auto* c = rec.if_contains("c");
  auto* i = rec.if_contains("i");
  // All three of o, c and i must be strings, and d, when present, an object; anything else is
  // skipped without calling onRecord.
  if (!o || !o->is_string() || !c || !c->is_string() || !i || !i->is_string()) return false;
  auto* d = rec.if_contains("d");
  if (d && !d->is_object()) return false;
  onRecord(o->get_string(), std::string(c->get_string()), std::string(i->get_string()),
           d ? &d->get_object() : nullptr);
  return true;
}

}  // namespace

std::string batchLine(const std::vector<OpRecord>& recs) {
  std::string out = "{\"o\":\"batch\",\"b\":[";
  for (size_t k = 0; k < recs.size(); ++k) {
    if (k) out += ',';
    std::string one = opLine(recs[k]);
    // Each part loses its own line feed so the whole batch stays one line: two records give
    // {"o":"batch","b":[{…},{…}]} followed by a single line feed.
    one.pop_back();  // the line feed
    out += one;
  }
  out += "]}\n";
  return out;
}

std::string opLine(const OpRecord& rec) {
  std::string out = "{\"o\":";
  appendJsonString(out, rec.o);
  out += ",\"c\":";
  appendJsonString(out, rec.c);
  out += ",\"i\":";
  appendJsonString(out, rec.i);
  // An empty document writes no "d", so replaying it hands onRecord a null pointer rather than an
  // empty object.
  if (rec.d && !rec.d->empty()) {
    out += ",\"d\":";
    appendJson(out, json::value(*rec.d));
  }
  out += "}\n";
  return out;
}

Result<long long> replayLog(
    const std::string& path,
    const std::function<void(std::string_view, const std::string&, const std::string&,
                             json::object*)>& onRecord) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return 0LL;
    return sysError("open " + path);
  }
  long long count = 0;
  off_t complete = 0;  // end of the last line that has its line feed
  std::string pending;
  // One mebibyte per read; pending carries a line that spans reads until its line feed arrives.
  std::string buf(1 << 20, '\0');
  bool readError = false;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      readError = true;
      break;
    }
    if (n == 0) break;
    pending.append(buf.data(), static_cast<size_t>(n));
    size_t start = 0;
    for (;;) {
      size_t nl = pending.find('\n', start);
      if (nl == std::string::npos) break;
      std::string_view line(pending.data() + start, nl - start);
      // complete advances for every terminated line, including ones that fail to parse, so only
      // the unterminated tail can be cut off.
      complete += static_cast<off_t>(nl - start + 1);
      start = nl + 1;
      auto parsed = parseJsonDepth(line, kMaxFileDepth);
      // Unparseable or non-object lines are skipped rather than treated as fatal, so one damaged
      // line does not stop the rest of the log from replaying.
      if (!parsed || !parsed->is_object()) continue;
      auto& rec = parsed->get_object();
      auto* o = rec.if_contains("o");
      if (!o || !o->is_string()) continue;
      if (o->get_string() == "batch") {
        // A batch is one line holding several records, written and flushed
        // together: it replays whole or, cut short, not at all.
        auto* b = rec.if_contains("b");
        if (!b || !b->is_array()) continue;
        for (auto& part : b->get_array()) {
          // Parts that are not valid records are skipped one by one; the other parts of the batch
          // still replay.
          if (part.is_object()) replayRecord(part.get_object(), onRecord);
        }
      } else if (!replayRecord(rec, onRecord)) {
        continue;
      }
      ++count;
    }
    // Drops the lines already handled and keeps only the unterminated remainder for the next read.
    pending.erase(0, start);
    // A single line may be large (a document with a photo): keep reading it.
  }
  ::close(fd);
  // After a read error the tail may simply be unread, so the file is left as it is.
  if (!readError && !pending.empty()) {
    // The tail never got its line feed, so its write was never acknowledged.
    if (::truncate(path.c_str(), complete) != 0) return sysError("truncate " + path);
  }
  return count;
}

OpLog::~OpLog() {
  if (fd_ >= 0) ::close(fd_);
}

Status OpLog::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) return sysError("open " + path);
  struct stat st;
  // size_ starts at the existing length because O_APPEND writes land after it, and a failed append
  // truncates back to it.
  if (::fstat(fd_, &st) != 0) return sysError("stat " + path);
  size_ = st.st_size;
  return Status();
}

Status OpLog::append(std::string_view text) {
  Status s = writeAll(fd_, text, "ops.log");
  if (s && ::fdatasync(fd_) != 0) s = sysError("flush ops.log");
  if (!s) {
    // Leave no partial line behind; if even that fails the broken tail is
    // cut at the next start.
    (void)::ftruncate(fd_, size_);
    return s;
  }
  size_ += static_cast<off_t>(text.size());
  return Status();
}

Status OpLog::clear() {
  if (::ftruncate(fd_, 0) != 0) return sysError("truncate ops.log");
  size_ = 0;
  return Status();
}

Status writeFileAtomic(const std::string& path, std::string_view data) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return sysError("create " + tmp);
  Status s = writeAll(fd, data, tmp);
  // The data is flushed before the rename so the final name never points at contents that are not
  // yet on disk.
  if (s && ::fsync(fd) != 0) s = sysError("flush " + tmp);
  ::close(fd);
  if (s && ::rename(tmp.c_str(), path.c_str()) != 0) s = sysError("rename " + tmp);
  if (!s) {
    ::unlink(tmp.c_str());
    return s;
  }
  // The folder flush is best effort: failing to open or flush the folder does not fail the call.
  int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return Status();
}

Result<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return Status::error("absent", path + " does not exist");
    return sysError("read " + path);
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return sysError("read " + path);
  return data;
}

}  // namespace vantorel
