// Shared helpers of the server tests: temporary folders, the real
// executable, and plain HTTP against it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testutil {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string readAll(const std::string& path);
void writeAll(const std::string& path, const std::string& data);
int freePort();

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

// One request over a fresh connection to 127.0.0.1:port; status 0 when the
// connection failed.
HttpReply http(int port, const std::string& method, const std::string& target,
               const std::string& body = "", const std::map<std::string, std::string>& headers = {});

// The real executable, started with args and stopped (SIGKILL) on destruction.
class Server {
 public:
  Server(const std::string& dataDir, int port, const std::vector<std::string>& extraArgs = {});
  ~Server();
  // Waits until /api/ping answers; false after the time-out or if it exited.
  bool waitReady(int timeoutMs = 10000);
  // Kills with the signal and reaps; returns the exit status (128+sig if killed).
  int stop(int sig);
  // Waits for exit; -1 on time-out.
  int wait(int timeoutMs);
  int port() const { return port_; }
  std::string stderrText() const;

 private:
  int pid_ = -1;
  int port_;
  std::string errPath_;
};

}  // namespace testutil
