// The headless browser behind the page renderer: finding it, starting it
// with its own profile, learning its DevTools address from its standard
// error, and opening the one page that every job uses.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "store/status.h"

namespace vantorel {

// Browser commands looked for on PATH, in this order.
const std::vector<std::string>& headlessCandidates();

// The browser command: XJ_RENDER_BROWSER when set and not empty (used
// without any check), else the first candidate on PATH, else empty.
std::string renderBrowserCommand();

// The browser's arguments after the command, for a profile folder.
std::vector<std::string> headlessArgs(const std::string& profileDir);

// A started browser process in a process group of its own.
class BrowserProcess {
 public:
  // Starts cmd with args and waits up to startMs for "DevTools listening
  // on ws://…" on its standard error. Whatever fails after the start kills
  // the process and waits for it.
  static Result<std::unique_ptr<BrowserProcess>> start(const std::string& cmd, const std::vector<std::string>& args,
                                                       int startMs);
  ~BrowserProcess();  // kills

  // Kills the browser and everything it started, and waits for it.
  void kill();
  pid_t pid() const { return pid_; }
  // The browser-level DevTools address.
  const std::string& devtoolsUrl() const { return url_; }

 private:
  BrowserProcess() = default;
  pid_t pid_ = -1;
  std::string url_;
};

// Opens a new blank page through the browser's "/json/new" endpoint and
// returns the page's WebSocket address ("browser: …" errors).
Result<std::string> openBlankPage(const std::string& devtoolsUrl, int timeoutMs);

}  // namespace vantorel
