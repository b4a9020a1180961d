/*
 * Writes time-stamped lines to standard error and, after openLogFile succeeds, to a file. One
 * mutex serializes the writes, so lines from different threads don't interleave, and it also
 * guards swapping the file descriptor.
 */
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace vantorel {
namespace {

std::mutex logMu;
int logFd = -1;  // Guarded by logMu

}  // namespace

// Formats into a 32-byte buffer, enough for the formats used in this file.
std::string localTime(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// Opens the new file outside the lock, then closes and replaces any file already open.
bool openLogFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::lock_guard lock(logMu);
  if (logFd >= 0) ::close(logFd);
  logFd = fd;
  return true;
}

void logLine(const std::string& text) {
  std::string line = localTime("%Y/%m/%d %H:%M:%S ") + text + "\n";
  std::lock_guard lock(logMu);
  (void)!::write(2, line.data(), line.size());
  if (logFd >= 0) (void)!::write(logFd, line.data(), line.size());
}

// Cuts the message to 2047 bytes. Unlike logLine, it writes only to standard error and uses dashes
// in the date.
void logf(const char* format, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  std::string line = localTime("%Y-%m-%d %H:%M:%S ") + buf + "\n";
  std::lock_guard lock(logMu);
  (void)!::write(2, line.data(), line.size());
}

}  // namespace vantorel
