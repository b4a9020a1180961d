// Running the CUPS commands: a program found on the search path, started
// with an argument list (never through a shell), fed its input and read to
// the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/status.h"

namespace vantorel {

struct CommandRun {
  std::string output;  // standard output, and standard error when merged
  // Empty after exit status 0; else "exit status N", "killed by signal N"
  // or "could not run <program>: <reason>".
  std::string failure;
  bool ok() const { return failure.empty(); }
};

// argv[0] is looked up on PATH. A command still running after timeoutMs is
// killed and reported as failed.
CommandRun runCommand(const std::vector<std::string>& argv, std::string_view input = {},
                      bool mergeStderr = false, int timeoutMs = 120000);

// The full path of a program on PATH; empty when there is none.
std::string findOnPath(const std::string& name);

}  // namespace vantorel
