/*
 * Tests the event stream over real sockets and, with a fake sink, the loop on its own.
 * StreamClient sends a raw GET with the token in the t parameter and keeps everything it receives,
 * so waitFor can match text across reads and across calls.
 */
#include "core/events_route.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/test_app.h"
#include "core/test_server.h"

namespace vantorel {
namespace {

// An open event stream over a raw socket.
class StreamClient {
 public:
  // On a failed connect the request is not sent, and later waits simply time out.
  StreamClient(int port, const std::string& token) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return;
    std::string req = "GET /api/events?t=" + token + "&d=dev1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    (void)!::send(fd_, req.data(), req.size(), MSG_NOSIGNAL);
  }
  ~StreamClient() { ::close(fd_); }
  // Reads until text has arrived; false after the time-out.
  bool waitFor(const std::string& text, int timeoutMs = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      // Returns false on time-out, error or a closed connection, so a test fails rather than
      // hangs.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      got_.append(buf, n);
    }
    return true;
  }
  const std::string& text() const { return got_; }

 private:
  int fd_ = -1;
  std::string got_;
};

TEST(Events, FiftyStreamsEachSeeEveryChangeAndBlockNothing) {
  testing::ShopServer s;
  std::string owner = s.setUp();
  std::vector<std::unique_ptr<StreamClient>> streams;
  for (int i = 0; i < 50; ++i) streams.push_back(std::make_unique<StreamClient>(s.port, owner));
  // The hello comment must come directly after the end of the HTTP headers.
  for (auto& c : streams) ASSERT_TRUE(c->waitFor("\r\n\r\n: hello\n\n"));
  EXPECT_NE(streams[0]->text().find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(streams[0]->text().find("X-Accel-Buffering: no"), std::string::npos);

  // Other requests go on while the streams are open.
  EXPECT_EQ(testutil::http(s.port, "GET", "/api/ping").status, 200);
  // Each of the 50 streams must receive both change messages, each as its own data event.
  ASSERT_EQ(s.call("/api/put", R"({"c":"products","i":"p1","d":{"name":"Soap"}})", owner).status, 200);
  ASSERT_EQ(s.call("/api/put", R"({"c":"customers","i":"c1","d":{"name":"Ravi"}})", owner).status, 200);
  for (auto& c : streams) {
    EXPECT_TRUE(c->waitFor("data: {\"c\":\"products\",\"i\":\"p1\"}\n\n"));
    EXPECT_TRUE(c->waitFor("data: {\"c\":\"customers\",\"i\":\"c1\"}\n\n"));
  }
}

TEST(Events, NeedsALoginAndTakesTheTokenFromTheUrl) {
  testing::ShopServer s;
  std::string owner = s.setUp();
  // The token is read from the URL, and a wrong one gets 401.
  EXPECT_EQ(testutil::http(s.port, "GET", "/api/events?t=wrong").status, 401);
  StreamClient c(s.port, owner);
  EXPECT_TRUE(c.waitFor("HTTP/1.1 200"));
}

// A sink whose client leaves after a number of writes, or at once.
class FakeSink : public StreamSink {
 public:
  std::string out;
  std::atomic<bool> gone{false};
  // Accepts every write, so only gone can end the stream.
  bool write(std::string_view d) override {
    out += d;
    return true;
  }
  bool clientGone() override { return gone; }
};

TEST(Events, AStreamEndsSoonAfterItsClientLeaves) {
  testing::TestApp t;
  FakeSink sink;
  // With a 100 ms ping interval, the 350 ms sleep lets hello and at least one ping be written
  // before the put.
  std::thread stream([&] { runEventStream(t.app, sink, std::chrono::milliseconds(100)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  ASSERT_TRUE(t.store().put("products", "p1", Doc{{"name", "Soap"}}));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  sink.gone = true;  // read by the stream thread only after the writes above
  auto left = std::chrono::steady_clock::now();
  stream.join();
  // When idle, the stream checks clientGone at least once a second, so it must end well within
  // three seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - left, std::chrono::seconds(3));
  EXPECT_EQ(sink.out.rfind(": hello\n\n: ping\n\n", 0), 0u) << sink.out;
  EXPECT_NE(sink.out.find("data: {\"c\":\"products\",\"i\":\"p1\"}\n\n"), std::string::npos);
}

}  // namespace
}  // namespace vantorel
