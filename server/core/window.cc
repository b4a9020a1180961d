#include "core/window.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char** environ;

namespace vantorel {
namespace {

// Starts cmd found on the search path; the child is reaped in the background
// so it never lingers as a zombie.
bool startDetached(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace

void openWindow(const std::string& url, const std::string& profileFolder, bool silentPrinting) {
  std::vector<std::string> flags = {"--app=" + url, "--user-data-dir=" + profileFolder,
                                    "--no-first-run", "--no-default-browser-check"};
  if (silentPrinting) flags.push_back("--kiosk-printing");
  for (const char* browser : {"google-chrome", "chromium", "chromium-browser", "microsoft-edge"}) {
    std::vector<std::string> argv = {browser};
    argv.insert(argv.end(), flags.begin(), flags.end());
    if (startDetached(argv)) return;
  }
  startDetached({"xdg-open", url});
}

}  // namespace vantorel
