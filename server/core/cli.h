// The command line: -name value, -name=value, or -name alone for switches,
// with one or two leading dashes.
#pragma once

#include <string>
#include <vector>

namespace vantorel {

struct CommandLine {
  int port = 8770;
  std::string data;  // empty: the default data folder
  bool nowindow = false;
  bool background = false;
  bool uninstall = false;
  std::string counter;
  std::string setupTest;
};

struct ParsedCommandLine {
  CommandLine options;
  int exitStatus = -1;  // ≥ 0: print `output` and end with this status
  std::string output;
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

}  // namespace vantorel
