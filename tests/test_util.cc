/*
 * Test helpers that run the server executable as a child process and talk plain HTTP/1.1 to it
 * over loopback. A Server forks and execs the binary with the data folder and port, sending its
 * stdout and stderr to a file next to the data folder that stderrText reads back. waitReady polls
 * /api/ping through http until the body names the server, while stop and wait reap the child. pid_
 * becomes -1 once the child is reaped, so later calls and the destructor skip it.
 */
#include "test_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace testutil {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place with a unique suffix and creates the folder; if it
  // fails, path_ is left empty.
  std::string tmpl = (std::filesystem::temp_directory_path() / "vantorel-test-XXXXXX").string();
  char* p = ::mkdtemp(tmpl.data());
  path_ = p ? p : "";
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// The port field stays zero, so the kernel picks an unused loopback port, which getsockname reads
// back before the socket is closed.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  int port = ntohs(sa.sin_port);
  ::close(fd);
  return port;
}

HttpReply http(int port, const std::string& method, const std::string& target, const std::string& body,
               const std::map<std::string, std::string>& headers) {
  HttpReply r;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Each recv waits at most 30 seconds, so a silent server cannot block the test forever.
  timeval tv{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return r;
  }
  std::string req = method + " " + target + " HTTP/1.1\r\n";
  // A caller's own Host header replaces the default one.
  bool hasHost = headers.count("Host") > 0;
  if (!hasHost) req += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const auto& [k, v] : headers) req += k + ": " + v + "\r\n";
  // Connection: close makes the server end the stream after replying, which is how the read loop
  // below finds the end of the response.
  req += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  req += body;
  size_t off = 0;
  while (off < req.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in the
    // test process.
    ssize_t n = ::send(fd, req.data() + off, req.size() - off, MSG_NOSIGNAL);
    if (n <= 0) break;
    off += n;
  }
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, n);
  ::close(fd);
  // Without a blank line ending the head, status stays 0, as for a failed connection.
  auto end = out.find("\r\n\r\n");
  if (end == std::string::npos) return r;
  std::string head = out.substr(0, end);
  r.body = out.substr(end + 4);
  size_t sp = head.find(' ');
  // The status is the number after the first space, e.g. "HTTP/1.1 404 Not Found" gives 404.
  r.status = std::atoi(head.c_str() + sp + 1);
  // Header lines start after the status line; each pass takes the text between this CRLF and the
  // next.
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos) {
    size_t next = head.find("\r\n", pos + 2);
    std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(c));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value[0] == ' ') value.erase(0, 1);
      // Names are lower-cased and leading spaces are dropped, so "Content-Type: text/html" is
      // stored under content-type; a repeated header keeps its last value.
      r.headers[name] = value;
    }
    pos = next;
  }
  return r;
}

Server::Server(const std::string& dataDir, int port, const std::vector<std::string>& extraArgs)
    : port_(port), errPath_(dataDir + ".stderr") {
  std::vector<std::string> args = {VANTOREL_BIN, "-data", dataDir, "-port", std::to_string(port), "-nowindow"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    // The child writes both output streams to errPath_. Exit code 127 means execv failed, which
    // waitReady sees as an early exit.
    int fd = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 2);
      ::dup2(fd, 1);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

Server::~Server() {
  if (pid_ > 0) stop(SIGKILL);
  ::unlink(errPath_.c_str());
}

bool Server::waitReady(int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    int status;
    // A child that already exited is reaped here, so stop and the destructor do not signal it
    // again.
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    if (http(port_, "GET", "/api/ping").body.find("vantorel") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

int Server::stop(int sig) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, sig);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // A killed child reports 128 plus the signal number, e.g. SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

int Server::wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Polls every 20 ms. On time-out, pid_ is kept, so stop can still kill the child.
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return WEXITSTATUS(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

std::string Server::stderrText() const { return readAll(errPath_); }

}  // namespace testutil
