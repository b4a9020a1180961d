/*
 * Runs an external program found on PATH, feeds it input on stdin and collects stdout, optionally
 * with stderr, into one string, all under one time limit. findOnPath() resolves the name, and
 * runCommand() spawns the program with two pipes. A single poll loop then writes input and reads
 * output together until both pipes close or the deadline passes. A timed-out child is killed, and
 * every spawned child is reaped. failure describes not-found, spawn errors, time-outs, a nonzero
 * exit or a fatal signal, and stays empty otherwise.
 */
#include "print/run_command.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vantorel {

std::string findOnPath(const std::string& name) {
  // A name with a slash is taken as a path and only checked for execute permission.
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  // Without PATH a default list is searched. Each entry is tried in order, and only regular
  // executable files match.
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty entry, as in "a::b", means the current directory.
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + name;
    struct stat st;
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return full;
    // The last entry has no colon after it, so npos ends the search.
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

CommandRun runCommand(const std::vector<std::string>& argv, std::string_view input, bool mergeStderr,
                      int timeoutMs) {
  CommandRun run;
  std::string prog = findOnPath(argv.at(0));
  if (prog.empty()) {
    run.failure = "could not run " + argv[0] + ": not found";
    return run;
  }
  int inPipe[2], outPipe[2];
  // With O_CLOEXEC the child keeps only the ends duplicated onto 0, 1 and 2. It then holds no copy
  // of its stdin write end, and closing that end gives it end-of-file.
  if (::pipe2(inPipe, O_CLOEXEC) != 0) {
    run.failure = "could not run " + argv[0] + ": " + std::strerror(errno);
    return run;
  }
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    ::close(inPipe[0]);
    ::close(inPipe[1]);
    run.failure = "could not run " + argv[0] + ": " + std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  if (mergeStderr) {
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 2);
  } else {
    // Without merging, the child's stderr goes to /dev/null.
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> args;
  // The child receives the resolved path as its argv[0], not the name given.
  args.push_back(prog.data());
  for (size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, prog.c_str(), &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  if (rc != 0) {
    ::close(inPipe[1]);
    ::close(outPipe[0]);
    run.failure = "could not run " + argv[0] + ": " + std::strerror(rc);
    return run;
  }

  // Feed the input and read the output together, so that neither side
  // stalls on a full pipe.
  int inFd = inPipe[1];
  ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  // With no input, stdin is closed at once so the child sees end-of-file.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  char buf[65536];
  int outFd = outPipe[0];
  while (outFd >= 0 || inFd >= 0) {
    pollfd p[2];
    int n = 0;
    if (outFd >= 0) p[n++] = {outFd, POLLIN, 0};
    if (inFd >= 0) p[n++] = {inFd, POLLOUT, 0};
    // Each poll waits only for the time left to the single deadline, so a child that keeps writing
    // still stops at timeoutMs.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    int r = ::poll(p, n, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    // A zero return means poll's own time-out; the next pass sees the deadline gone.
    if (r <= 0) continue;
    for (int i = 0; i < n; ++i) {
      if (!p[i].revents) continue;
      if (p[i].fd == outFd) {
        ssize_t got = ::read(outFd, buf, sizeof buf);
        if (got > 0) {
          run.output.append(buf, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          ::close(outFd);
          outFd = -1;
        }
      } else {
        ssize_t put = ::write(inFd, input.data(), input.size());
        if (put > 0) input.remove_prefix(static_cast<size_t>(put));
        // The write end closes once all input is written or on a hard error. EAGAIN just waits for
        // the next POLLOUT.
        if ((put < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) {
          ::close(inFd);
          inFd = -1;
        }
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  if (outFd >= 0) ::close(outFd);
  // Only a timed-out child is killed. Otherwise its output had closed, and waitpid waits for it to
  // exit.
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit status 0 leaves failure empty, the only case that does.
  if (timedOut) {
    run.failure = argv[0] + " did not finish in time";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    run.failure = "exit status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    run.failure = "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return run;
}

}  // namespace vantorel
