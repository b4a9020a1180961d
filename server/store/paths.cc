/*
 * Picks the data folder from $HOME, else the passwd entry's home, else the current folder, and
 * appends /.vantorel.
 */
#include "store/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vantorel {

std::string defaultDataDir() {
  const char* home = std::getenv("HOME");
  std::string h = home && *home ? home : "";
  if (h.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir;
  }
  if (h.empty()) h = ".";
  return h + "/.vantorel";
}

}  // namespace vantorel
