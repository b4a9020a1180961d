// The program log: standard error, and log.txt in the data folder once
// openLogFile() succeeded. Lines start with the local date and time.
#pragma once

#include <string>

namespace vantorel {

// The local date and time in a strftime format.
std::string localTime(const char* format);

// Appends to path (created 0644); false when it cannot be opened, and
// logging then stays on standard error alone.
bool openLogFile(const std::string& path);
// "2025/03/01 18:05:09 <text>" to standard error and log.txt.
void logLine(const std::string& text);
// "2025-03-01 18:05:09 <text>" to standard error only (printf format).
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vantorel
