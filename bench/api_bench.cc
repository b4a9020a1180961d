// Requests per second and latency of the data API, run by hand:
//
//   cmake --build build --target api_bench
//   build/api_bench build/vantorel [seconds-per-run]
//
// Starts the program on a free loopback port over a fresh data folder seeded
// with 100,000 invoices, then measures /api/ping, /api/put (a ~1 KB bill) and
// /api/query (300 of the 100,000 invoices) with 1, 8 and 64 keep-alive
// connections, and the time from a put to its change message on 50 open
// event streams.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
// Loopback port of the started program. main sets it from the probe socket before the first
// connectLocal call, and every connection goes to it.
static int gPort;

// Returns a new connected descriptor, or -1 when connect fails, so the startup loop can poll until
// the program listens.
static int connectLocal() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(gPort);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  // TCP_NODELAY turns off Nagle's algorithm, so each small request leaves at once instead of
  // waiting on an acknowledgement, which would inflate latency.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// One keep-alive request; returns the status (0 on failure) and the body.
static int request(int fd, const std::string& path, const std::string& body, const std::string& token,
                   std::string* out = nullptr) {
  // Every route is called as POST with an explicit Content-Length, even ping with an empty body,
  // so each reply ends at a known length and the connection can be reused.
  std::string req = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Token: " + token +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) return 0;
  std::string got;
  char buf[65536];
  size_t headEnd = std::string::npos, need = 0;
  // Reads until the header block ends, then until the announced body has arrived: headers ending
  // at byte 120 with Content-Length 40 give need = 120 + 4 + 40 = 164. A closed or failed recv
  // returns status 0.
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return 0;
    got.append(buf, n);
    if (headEnd == std::string::npos && (headEnd = got.find("\r\n\r\n")) != std::string::npos) {
      auto cl = got.find("Content-Length: ");
      // 16 is the length of "Content-Length: ", so strtoul starts on the digits.
      need = headEnd + 4 + std::strtoul(got.c_str() + cl + 16, nullptr, 10);
    }
    if (headEnd != std::string::npos && got.size() >= need) break;
  }
  if (out) *out = got.substr(headEnd + 4);
  // The status code starts after the 9 characters of "HTTP/1.1 ".
  return std::atoi(got.c_str() + 9);
}

// Percentile by rank: i is p% of the count, clamped to the last index, so p = 100 gives the
// maximum; with 1000 samples, p99 reads index 990. nth_element reorders v, hence the non-const
// reference; empty input gives 0.
static double pct(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * v.size()));
  std::nth_element(v.begin(), v.begin() + i, v.end());
  return v[i];
}

// Six identical item lines plus the number n make each put about 1 KB with its own bill number.
static std::string bill(int n) {
  std::string items;
  for (int i = 0; i < 6; ++i) {
    items += std::string(i ? "," : "") + R"({"pid":"p)" + std::to_string(i) +
             R"(","name":"Sunflower Oil 1 L pouch","qty":2,"rate":145.5,"gst":5,"taxable":277.14,"tax":13.86,"amount":291})";
  }
  return R"({"no":"INV/25-26/)" + std::to_string(n) + R"(","day":"2025-09-01","customer":{"name":"Ravi Kumar","phone":"9876543210"},"items":[)" +
         items + R"(],"total":1746,"status":"paid","payments":[{"mode":"cash","amount":1746}]})";
}

static void run(const char* label, int conns, double seconds, const std::string& token,
                const std::function<std::pair<std::string, std::string>(int, int)>& make) {
  // Each connection gets its own latency vector, so threads append without a lock; the vectors are
  // merged after join.
  std::vector<std::vector<double>> lat(conns);
  std::atomic<long> fails{0};
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::thread> ts;
  for (int c = 0; c < conns; ++c) {
    ts.emplace_back([&, c] {
      int fd = connectLocal();
      for (int i = 0; Clock::now() < until; ++i) {
        auto [path, body] = make(c, i);
        auto t0 = Clock::now();
        // A non-200 reply or a broken connection counts as an error and opens a fresh connection;
        // its time is left out of the latencies.
        if (request(fd, path, body, token) != 200) {
          ++fails;
          ::close(fd);
          fd = connectLocal();
          continue;
        }
        lat[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      ::close(fd);
    });
  }
  for (auto& t : ts) t.join();
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  // The rate is successful requests divided by the requested run length, not by the measured
  // elapsed time.
  std::printf("%-10s conns=%-3d  %9.0f req/s   p50 %7.2f ms  p90 %7.2f ms  p99 %7.2f ms  max %7.2f ms  errors %ld\n",
              label, conns, all.size() / seconds, pct(all, 50), pct(all, 90), pct(all, 99), pct(all, 100),
              fails.load());
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: api_bench <vantorel executable> [seconds]\n");
    return 2;
  }
  double seconds = argc > 2 ? std::atof(argv[2]) : 3;
  std::string dir = (std::filesystem::temp_directory_path() / ("vantorel-bench-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir + "/db");
  {
    // 100,000 invoices over 334 days: about 300 a day.
    std::ofstream img(dir + "/db/data.json");
    img << "{\"invoices\":{";
    // Days are laid out as 28-day months: d / 28 + 1 is the month and d % 28 + 1 the day. Since
    // 100,000 = 334 × 299 + 134, indices below 134 get 300 invoices and the rest get 299. The
    // queried day is d = 112, so it matches 300.
    for (int i = 0; i < 100000; ++i) {
      int d = i % 334;
      char day[16];
      std::snprintf(day, sizeof day, "2025-%02d-%02d", 1 + d / 28, 1 + d % 28);
      img << (i ? "," : "") << "\"s" << i << "\":{\"no\":\"INV/24-25/" << i << "\",\"day\":\"" << day
          << "\",\"customer\":{\"name\":\"Walk-in\"},\"total\":" << (i % 997) + 0.5 << ",\"status\":\"paid\"}";
    }
    img << "}}";
  }
  // Binding to port 0 lets the kernel pick a free loopback port; its number is read back and the
  // socket is closed so the program can bind that port.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len);
  gPort = ntohs(sa.sin_port);
  ::close(probe);

  // The child replaces itself with the program under test. _exit(127) runs only if execl returns,
  // and it skips the copied stdio buffers and exit handlers.
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string port = std::to_string(gPort);
    ::execl(argv[1], argv[1], "-data", dir.c_str(), "-port", port.c_str(), "-nowindow", (char*)nullptr);
    ::_exit(127);
  }
  std::string body;
  // Polls /api/ping up to 300 times, 100 ms apart (about 30 seconds), until the program answers
  // 200.
  for (int i = 0; i < 300; ++i) {
    int fd = connectLocal();
    bool up = fd >= 0 && request(fd, "/api/ping", "", "") == 200;
    if (fd >= 0) ::close(fd);
    if (up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  int fd = connectLocal();
  // /api/setup replies with the login token; the next line takes the 48 characters after "token":"
  // in that reply.
  request(fd, "/api/setup", R"({"name":"Bench","pin":"1234"})", "", &body);
  ::close(fd);
  std::string token = body.substr(body.find("\"token\":\"") + 9, 48);

  std::string b = bill(1);
  std::printf("bill size %zu bytes; query: invoices where day == 2025-05-01 (of 100,000)\n", b.size());
  fd = connectLocal();
  request(fd, "/api/query", R"({"c":"invoices","where":[["day","==","2025-05-01"]]})", token, &body);
  ::close(fd);
  long docs = 0;
  // Documents are counted as occurrences of "id": in the reply text.
  for (size_t at = 0; (at = body.find("\"id\":", at)) != std::string::npos; ++at) ++docs;
  std::printf("query returns %ld documents, %zu bytes\n", docs, body.size());

  std::atomic<long> seq{0};
  // Each connection count runs ping, put and query in turn, so later queries run against a store
  // that the earlier puts have grown.
  for (int conns : {1, 8, 64}) {
    run("ping", conns, seconds, token, [](int, int) { return std::pair<std::string, std::string>{"/api/ping", ""}; });
    run("put", conns, seconds, token, [&](int, int) {
      // seq is shared by all threads and all rounds, so every put writes a new id (b1, b2, …)
      // rather than overwriting one.
      long n = ++seq;
      return std::pair<std::string, std::string>{
          "/api/put", R"({"c":"invoices","i":"b)" + std::to_string(n) + R"(","d":)" + bill(n) + "}"};
    });
    run("query", conns, seconds, token, [](int, int) {
      return std::pair<std::string, std::string>{"/api/query", R"({"c":"invoices","where":[["day","==","2025-05-01"]]})"};
    });
  }

  // Put-to-event latency on 50 open streams.
  constexpr int kStreams = 50, kPuts = 40;
  // arrived[s][k] is when stream s saw put k's change; sent[k] is when put k was started.
  std::vector<std::vector<Clock::time_point>> arrived(kStreams, std::vector<Clock::time_point>(kPuts));
  std::atomic<int> ready{0};
  std::vector<std::thread> streams;
  for (int s = 0; s < kStreams; ++s) {
    streams.emplace_back([&, s] {
      int sfd = connectLocal();
      // The stream passes the token in the query string and the reply stays open; this thread
      // reads until it has seen kPuts change messages or the connection ends.
      std::string req = "GET /api/events?t=" + token + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      ::send(sfd, req.data(), req.size(), MSG_NOSIGNAL);
      std::string got;
      char buf[8192];
      bool hello = false;
      int seen = 0;
      size_t scan = 0;
      while (seen < kPuts) {
        ssize_t n = ::recv(sfd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, n);
        // The ": hello" line marks the stream as subscribed; main waits for all 50 before the
        // first put, so no change is sent before every stream listens.
        if (!hello && got.find(": hello") != std::string::npos) {
          hello = true;
          ++ready;
        }
        size_t at;
        // Each change carries "i":"ev<k>", and atoi after those 7 characters gives k. scan moves
        // past each match, so a message is counted once as more bytes arrive.
        while ((at = got.find("\"i\":\"ev", scan)) != std::string::npos) {
          int k = std::atoi(got.c_str() + at + 7);
          if (k >= 0 && k < kPuts) arrived[s][k] = Clock::now();
          ++seen;
          scan = at + 7;
        }
      }
      ::close(sfd);
    });
  }
  while (ready < kStreams) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<Clock::time_point> sent(kPuts);
  fd = connectLocal();
  for (int k = 0; k < kPuts; ++k) {
    sent[k] = Clock::now();
    request(fd, "/api/put", R"({"c":"products","i":"ev)" + std::to_string(k) + R"(","d":{"name":"Soap","price":10}})", token);
    // The 20 ms gap keeps one put's change messages apart from the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(fd);
  for (auto& t : streams) t.join();
  // each holds every stream's delay for every put (2,000 values); last holds, per put, the slowest
  // of the 50 streams, which is the time until all of them had it.
  std::vector<double> each, last;
  for (int k = 0; k < kPuts; ++k) {
    double worst = 0;
    for (int s = 0; s < kStreams; ++s) {
      double ms = std::chrono::duration<double, std::milli>(arrived[s][k] - sent[k]).count();
      each.push_back(ms);
      worst = std::max(worst, ms);
    }
    last.push_back(worst);
  }
  std::printf("put→event, %d streams, %d puts: per stream p50 %.2f ms p99 %.2f ms; last of 50 p50 %.2f ms max %.2f ms\n",
              kStreams, kPuts, pct(each, 50), pct(each, 99), pct(last, 50), pct(last, 100));

  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  // The data folder is removed only after the child has been reaped.
  std::filesystem::remove_all(dir);
  return 0;
}
