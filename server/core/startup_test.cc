// The real executable: durability across SIGKILL, the single-instance rules,
// start-up failures and the orderly exit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "store/json.h"
#include "store/store.h"
#include "test_util.h"

namespace {

using testutil::http;

// Runs the executable to its end; returns the exit status and its output.
int runToEnd(const std::vector<std::string>& args, std::string* output = nullptr,
             const std::map<std::string, std::string>& env = {}) {
  testutil::TempDir out;
  std::string outPath = out.path() + "/out";
  pid_t pid = ::fork();
  if (pid == 0) {
    FILE* f = std::fopen(outPath.c_str(), "w");
    ::dup2(fileno(f), 1);
    ::dup2(fileno(f), 2);
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<std::string> all = {VANTOREL_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (output) *output = testutil::readAll(outPath);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A listening socket that is not this program.
class Squatter {
 public:
  Squatter(const char* address, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(fd_, 8) == 0;
    thread_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        char buf[1024];
        ::recv(c, buf, sizeof buf, 0);
        ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  ~Squatter() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
  std::thread thread_;
};

TEST(Startup, EveryAcknowledgedWriteSurvivesSigkill) {
  testutil::TempDir dir;
  std::string data = dir.path() + "/data";
  std::string id;
  {
    // Writes go straight through the store of a second process image: the
    // server's own writes come through the same store code, and the data
    // API's tests cover the HTTP side.
    auto store = std::move(*vantorel::Store::OpenStore(data + "/db"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store->put("seed", std::to_string(i), {}).ok());
  }
  int port = testutil::freePort();
  testutil::Server server(data, port);
  ASSERT_TRUE(server.waitReady()) << server.stderrText();
  EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);

  // Now kill a child in the middle of a burst of its own writes: every write
  // it reported before dying must be there.
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipefd[0]);
    auto store = vantorel::Store::OpenStore(data + "/db");
    if (!store) ::_exit(3);
    for (int i = 0;; ++i) {
      vantorel::Doc d;
      d["n"] = i;
      d["pad"] = std::string(900, 'x');
      if (!(*store)->put("bills", "b" + std::to_string(i), d).ok()) ::_exit(4);
      (void)!::write(pipefd[1], &i, sizeof i);  // acknowledged
    }
  }
  ::close(pipefd[1]);
  int acked = -1, v;
  while (acked < 300 && ::read(pipefd[0], &v, sizeof v) == sizeof v) acked = v;
  ::kill(pid, SIGKILL);
  while (::read(pipefd[0], &v, sizeof v) == sizeof v) acked = v;
  ::close(pipefd[0]);
  int status;
  ::waitpid(pid, &status, 0);
  ASSERT_GE(acked, 300);

  testutil::Server again(data, port);
  ASSERT_TRUE(again.waitReady()) << again.stderrText();
  again.stop(SIGKILL);
  auto store = std::move(*vantorel::Store::OpenStore(data + "/db"));
  EXPECT_EQ(store->Count("seed"), 3u);
  for (int i = 0; i <= acked; ++i) ASSERT_TRUE(store->Get("bills", "b" + std::to_string(i))) << i;
}

TEST(Startup, SecondCopyLeavesTheFirstAlone) {
  testutil::TempDir dir;
  int port = testutil::freePort();
  testutil::Server first(dir.path() + "/data", port);
  ASSERT_TRUE(first.waitReady()) << first.stderrText();
  EXPECT_EQ(runToEnd({"-data", dir.path() + "/data", "-port", std::to_string(port), "-nowindow"}), 0);
  EXPECT_EQ(http(port, "GET", "/api/ping").status, 200);
}

TEST(Startup, ForeignProgramOnThePortStopsTheStart) {
  testutil::TempDir dir;
  int port = testutil::freePort();
  Squatter other("127.0.0.1", port);
  ASSERT_TRUE(other.ok());
  std::string out;
  EXPECT_EQ(runToEnd({"-data", dir.path() + "/d", "-port", std::to_string(port), "-nowindow"}, &out), 1);
  EXPECT_NE(out.find("port " + std::to_string(port) + " is used by another program"), std::string::npos) << out;
}

TEST(Startup, ServesThisComputerOnlyWhenAllAddressesAreTaken) {
  testutil::TempDir dir;
  int port = testutil::freePort();
  Squatter other("127.0.0.2", port);  // blocks 0.0.0.0, not 127.0.0.1
  ASSERT_TRUE(other.ok());
  testutil::Server server(dir.path() + "/data", port);
  ASSERT_TRUE(server.waitReady()) << server.stderrText();
  EXPECT_EQ(http(port, "GET", "/api/ping").status, 200);
}

TEST(Startup, DamagedImageEndsWithStatusOneAndIsNotOverwritten) {
  testutil::TempDir dir;
  std::string db = dir.path() + "/data/db";
  std::filesystem::create_directories(db);
  testutil::writeAll(db + "/data.json", "{\"products\": {\"p1\": {\"name\": \"So");
  std::string out;
  int port = testutil::freePort();
  EXPECT_EQ(runToEnd({"-data", dir.path() + "/data", "-port", std::to_string(port), "-nowindow"}, &out), 1);
  EXPECT_NE(out.find("cannot open data: data.json is damaged: "), std::string::npos) << out;
  EXPECT_EQ(testutil::readAll(db + "/data.json"), "{\"products\": {\"p1\": {\"name\": \"So");
}

TEST(Startup, OrderlyExitCompactsAndQuitTwiceIsHarmless) {
  testutil::TempDir dir;
  std::string data = dir.path() + "/data";
  int port = testutil::freePort();
  testutil::Server server(data, port);
  ASSERT_TRUE(server.waitReady()) << server.stderrText();
  struct stat st;
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Not from a loopback Host, from another site, or not POST: refused.
  EXPECT_EQ(http(port, "GET", "/api/shutdown-local").status, 403);
  EXPECT_EQ(http(port, "POST", "/api/shutdown-local", "", {{"Host", "shop.example:8770"}}).status, 403);
  EXPECT_EQ(http(port, "POST", "/api/shutdown-local", "", {{"Origin", "http://evil.example"}}).status, 403);
  auto r = http(port, "POST", "/api/shutdown-local", "",
                {{"Origin", "http://127.0.0.1:" + std::to_string(port)}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\":true}\n");
  EXPECT_EQ(r.headers["content-type"], "application/json; charset=utf-8");
  EXPECT_EQ(r.headers["cache-control"], "no-store");
  http(port, "POST", "/api/shutdown-local");
  EXPECT_EQ(server.wait(10000), 0);
  EXPECT_EQ(testutil::readAll(data + "/db/ops.log"), "");
  std::string log = testutil::readAll(data + "/log.txt");
  EXPECT_NE(log.find("Vantorel 2.1.0 running at http://127.0.0.1:" + std::to_string(port) + "/ (data: " + data + ")"),
            std::string::npos)
      << log;
  EXPECT_EQ(log[4], '/');
}

TEST(Startup, CommandLineErrorsAndShortModes) {
  std::string out;
  EXPECT_EQ(runToEnd({"-bogus"}, &out), 2);
  EXPECT_NE(out.find("do not open the app window"), std::string::npos);
  EXPECT_EQ(runToEnd({"-port", "abc"}), 2);
  EXPECT_EQ(runToEnd({"-port"}), 2);
  EXPECT_EQ(runToEnd({"-uninstall"}), 0);
  EXPECT_EQ(runToEnd({"--counter", "shop pc"}, &out), 1);
  EXPECT_NE(out.find("That address does not look right"), std::string::npos);

  // -counter opens the main computer in an app window through the first
  // browser found on the search path, and starts no server.
  testutil::TempDir dir;
  std::string bin = dir.path() + "/bin";
  std::filesystem::create_directories(bin);
  std::string record = dir.path() + "/args";
  testutil::writeAll(bin + "/chromium", "#!/bin/sh\necho \"$@\" > " + record + "\n");
  ::chmod((bin + "/chromium").c_str(), 0755);
  EXPECT_EQ(runToEnd({"-counter", "192.168.1.20"}, nullptr,
                     {{"PATH", bin + ":/usr/bin:/bin"}, {"HOME", dir.path()}}),
            0);
  for (int i = 0; i < 100 && testutil::readAll(record).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(testutil::readAll(record), "--app=http://192.168.1.20:8770/ --user-data-dir=" + dir.path() +
                                           "/.vantorel/counter-window --no-first-run --no-default-browser-check\n");
}

TEST(Http, SlowClientsDoNotHoldUpOthersAndBadInputIsRefused) {
  testutil::TempDir dir;
  int port = testutil::freePort();
  testutil::Server server(dir.path() + "/data", port);
  ASSERT_TRUE(server.waitReady()) << server.stderrText();

  // Ten connections that send half a header and then nothing.
  std::vector<int> idle;
  for (int i = 0; i < 10; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ::send(fd, "GET /api/ping HTTP/1.1\r\nHo", 26, 0);
    idle.push_back(fd);
  }
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(http(port, "GET", "/api/ping").status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

  // A body over 64 MiB is refused from its announced length, unread.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  std::string head = "POST /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 67108865\r\n\r\n";
  ::send(fd, head.data(), head.size(), 0);
  char buf[4096];
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  ASSERT_GT(n, 0);
  std::string reply(buf, n);
  EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
  EXPECT_NE(reply.find("\"error\":\"big\""), std::string::npos);
  ::close(fd);

  // A chunked body that grows past the limit is cut off the same way.
  std::string chunk(1 << 20, 'x');
  fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  head = "POST /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
  for (int i = 0; i < 65; ++i) {
    std::string piece = size + chunk + "\r\n";
    if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
  }
  std::string got;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) got.append(buf, n);
  EXPECT_EQ(got.rfind("HTTP/1.1 413", 0), 0u) << got.substr(0, 200);
  ::close(fd);

  EXPECT_EQ(http(port, "GET", "/api/ping").status, 200);
  EXPECT_EQ(http(port, "GET", "/no-such-file").status, 404);
  auto index = http(port, "GET", "/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.headers["cache-control"], "no-cache");
  EXPECT_NE(index.body.find("<html"), std::string::npos);
  for (int f : idle) ::close(f);
}

}  // namespace
