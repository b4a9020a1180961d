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

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/test_server.h"
#include "store/json.h"
#include "test_util.h"

namespace {

using testutil::http;

// Runs the executable to its end; returns the exit status and its output.
int runToEnd(const std::vector<std::string>& args, std::string* output = nullptr,
             const std::map<std::string, std::string>& env = {}) {
  // The child's output goes to a file in a temporary folder read after it exits.
  testutil::TempDir out;
  std::string outPath = out.path() + "/out";
  pid_t pid = ::fork();
  // In the child, stdout and stderr both go to the file and the given variables are set before the
  // executable replaces it; status 127 means exec failed.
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
  // A process ended by a signal reports 128 plus the signal, as shells do, so SIGKILL gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A listening socket that is not this program.
class Squatter {
 public:
  // Binds the given address and port and answers every connection with a fixed 200 "hello", a ping
  // reply without the product name, so the program treats it as another program.
  Squatter(const char* address, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    // ok_ is false when bind or listen fails; the accept loop then ends at its first error.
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
  // Shutting the socket down makes the blocked accept fail, so the thread ends and join returns.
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
  vantorel::testing::ShopServer shop;
  std::string token = shop.setUp();
  ASSERT_FALSE(token.empty());
  // Four writers put ~1 KB bills as fast as they can; the server is killed
  // while they are at it. Every put answered 200 must be there afterwards.
  std::atomic<bool> stop{false};
  std::atomic<int> total{0};
  // One list per writer, so the writers never share a container.
  std::vector<std::vector<std::string>> acked(4);
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      // Ids are "w<writer>-<n>", unique across all writers.
      for (int i = 0; !stop; ++i) {
        std::string id = "w" + std::to_string(w) + "-" + std::to_string(i);
        std::string body = R"({"c":"invoices","i":")" + id + R"(","d":{"total":12.5,"pad":")" +
                           std::string(900, 'x') + R"("}})";
        auto r = shop.call("/api/put", body, token);
        if (r.status == 200) {
          acked[w].push_back(id);
          ++total;
        }
      }
    });
  }
  while (total < 200) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(shop.server->stop(SIGKILL), 128 + SIGKILL);
  // Puts cut off by the kill do not answer 200, so they are never counted as acknowledged.
  stop = true;
  for (auto& t : writers) t.join();

  // A new server on the same folder and port must find every acknowledged id.
  testutil::Server again(shop.dir.path(), shop.port);
  ASSERT_TRUE(again.waitReady()) << again.stderrText();
  int checked = 0;
  for (const auto& ids : acked) {
    for (const auto& id : ids) {
      auto r = shop.call("/api/doc?c=invoices&i=" + id, "", token);
      ASSERT_NE(r.body.find("\"exists\":true"), std::string::npos) << id << " " << r.body;
      ++checked;
    }
  }
  EXPECT_GE(checked, 200);
}

TEST(Startup, BadInputNeverCrashesOrCorrupts) {
  vantorel::testing::ShopServer shop;
  std::string token = shop.setUp();
  ASSERT_EQ(shop.call("/api/put", R"({"c":"products","i":"p1","d":{"name":"Soap"}})", token).status, 200);
  // 100000 nested brackets are refused with 400 rather than crashing the server.
  std::string deep = R"({"c":"products","i":"p2","d":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(shop.call("/api/put", deep, token).status, 400);
  // The bytes 0xFF 0xFE are not valid UTF-8, so the put is refused.
  EXPECT_EQ(shop.call("/api/put", "{\"c\":\"products\",\"i\":\"p3\",\"d\":{\"name\":\"\xff\xfe\"}}", token).status, 400);
  EXPECT_EQ(shop.call("/api/query", std::string(100000, '{'), token).status, 400);
  // 64u << 20 is 67108864 spaces, 64 MiB, plus "{}", just past the body limit, so 413.
  std::string huge(64u << 20, ' ');
  huge += "{}";
  EXPECT_EQ(shop.call("/api/put", huge, token).status, 413);
  auto r = shop.call("/api/query", R"({"c":"products"})", token);
  EXPECT_EQ(r.status, 200);
  // Only p1 exists after the refused puts, and its id comes after its own fields.
  EXPECT_EQ(r.body, "[{\"name\":\"Soap\",\"id\":\"p1\"}]\n");
  // Numbers go back out the way JavaScript prints them.
  ASSERT_EQ(shop.call("/api/put", R"({"c":"products","i":"n","d":{"a":5.0,"b":0.3,"c":12.5,"d":-0.01,"e":1e21,"f":1.25E1}})", token).status, 200);
  // 5.0 prints as 5, 1e21 as 1e+21 and 1.25E1 as 12.5.
  EXPECT_EQ(shop.call("/api/doc?c=products&i=n", "", token).body,
            "{\"exists\":true,\"doc\":{\"a\":5,\"b\":0.3,\"c\":12.5,\"d\":-0.01,\"e\":1e+21,\"f\":12.5}}\n");
}

TEST(Startup, SecondCopyLeavesTheFirstAlone) {
  testutil::TempDir dir;
  int port = testutil::freePort();
  testutil::Server first(dir.path() + "/data", port);
  ASSERT_TRUE(first.waitReady()) << first.stderrText();
  // The second copy finds this program answering on the port and, with -nowindow, exits 0 without
  // starting anything.
  EXPECT_EQ(runToEnd({"-data", dir.path() + "/data", "-port", std::to_string(port), "-nowindow"}), 0);
  // The first copy still answers afterwards.
  EXPECT_EQ(http(port, "GET", "/api/ping").status, 200);
}

TEST(Startup, ForeignProgramOnThePortStopsTheStart) {
  testutil::TempDir dir;
  int port = testutil::freePort();
  Squatter other("127.0.0.1", port);
  ASSERT_TRUE(other.ok());
  std::string out;
  // A foreign answer to the ping ends the start with status 1 and a log line naming the port.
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
  // A truncated JSON image makes opening the store fail.
  testutil::writeAll(db + "/data.json", "{\"products\": {\"p1\": {\"name\": \"So");
  std::string out;
  int port = testutil::freePort();
  EXPECT_EQ(runToEnd({"-data", dir.path() + "/data", "-port", std::to_string(port), "-nowindow"}, &out), 1);
  EXPECT_NE(out.find("cannot open data: data.json is damaged: "), std::string::npos) << out;
  // The damaged file is left byte for byte as it was.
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
  // main limits the data folder to its owner.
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
  // A second quit request is sent and its answer ignored; the program must still exit cleanly.
  http(port, "POST", "/api/shutdown-local");
  // The orderly exit must end with status 0 within 10000 ms.
  EXPECT_EQ(server.wait(10000), 0);
  // Compaction at exit leaves the operation log empty.
  EXPECT_EQ(testutil::readAll(data + "/db/ops.log"), "");
  std::string log = testutil::readAll(data + "/log.txt");
  EXPECT_NE(log.find("Vantorel 2.1.0 running at http://127.0.0.1:" + std::to_string(port) + "/ (data: " + data + ")"),
            std::string::npos)
      << log;
  EXPECT_EQ(log[4], '/');
}

TEST(Startup, CommandLineErrorsAndShortModes) {
  std::string out;
  // An unknown flag exits with 2 and the usage text, which includes the -nowindow description.
  EXPECT_EQ(runToEnd({"-bogus"}, &out), 2);
  EXPECT_NE(out.find("do not open the app window"), std::string::npos);
  EXPECT_EQ(runToEnd({"-port", "abc"}), 2);
  EXPECT_EQ(runToEnd({"-port"}), 2);
  EXPECT_EQ(runToEnd({"-uninstall"}), 0);
  // An address with a space fails normalisation, giving status 1 and its message.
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
  // HOME points into the temporary folder, so the default data folder and the counter-window
  // profile land there.
  EXPECT_EQ(runToEnd({"-counter", "192.168.1.20"}, nullptr,
                     {{"PATH", bin + ":/usr/bin:/bin"}, {"HOME", dir.path()}}),
            0);
  // The record file is polled for up to 100 × 20 ms = 2 s before it is checked.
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
  // Ten connections each send half a request line and header, then stay silent.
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
  // The ping must still be answered within 5 s while those connections are open.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

  // A body over 64 MiB is refused from its announced length, unread.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  // 67108865 is 64 MiB plus one byte, so the announced length alone gets 413.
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

  // After all of this the server still answers, a missing file gives 404, and the index page is
  // served with no-cache.
  EXPECT_EQ(http(port, "GET", "/api/ping").status, 200);
  EXPECT_EQ(http(port, "GET", "/no-such-file").status, 404);
  auto index = http(port, "GET", "/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.headers["cache-control"], "no-cache");
  EXPECT_NE(index.body.find("<html"), std::string::npos);
  for (int f : idle) ::close(f);
}

}  // namespace
