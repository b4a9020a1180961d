/*
 * Runs a blocking HTTP/1.1 server. listen() binds an IPv4 socket, serve() starts an accept thread,
 * and each accepted socket gets its own detached thread running serveConnection. That loop reads
 * one request at a time with Beast through FdStream, builds a Request, calls the shared handler
 * and writes the Response by hand. It keeps the connection for another request only under
 * keep-alive and when nothing was streamed. stop() shuts the listening socket so the accept thread
 * leaves its loop, and the destructor joins it. probePort and fetchLocal are small loopback
 * clients.
 */
#include "core/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace vantorel {
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;

namespace {

using Clock = std::chrono::steady_clock;
// Bounds only the wait for a request header. The deadline is cleared once the header is in, so
// body reads and streams have no time limit.
constexpr auto kHeaderTimeout = std::chrono::seconds(10);

// A blocking socket as a Beast stream, with an optional deadline on reads
// (used while a request header is being read).
class FdStream {
 public:
  using executor_type = net::any_io_executor;
  explicit FdStream(int fd) : fd_(fd) {}
  void setDeadline(Clock::time_point t) { deadline_ = t; }
  void clearDeadline() { deadline_.reset(); }

  // Fills only the first buffer of the sequence, which a partial read allows. With a deadline set,
  // it polls for the milliseconds left before each recv, so a silent client gets timed_out. recv
  // returning 0 becomes eof. EINTR retries with the time left worked out again.
  template <class Buffers>
  size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
    ec = {};
    auto b = *net::buffer_sequence_begin(buffers);
    net::mutable_buffer mb(b);
    if (mb.size() == 0) return 0;
    for (;;) {
      if (deadline_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
        if (left.count() <= 0) {
          ec = net::error::timed_out;
          return 0;
        }
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
          ec = net::error::timed_out;
          return 0;
        }
      }
      ssize_t n = ::recv(fd_, mb.data(), mb.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ec.assign(errno, boost::system::system_category());
        return 0;
      }
      if (n == 0) {
        ec = net::error::eof;
        return 0;
      }
      return static_cast<size_t>(n);
    }
  }
  // The throwing forms wrap the error_code ones to meet Beast's synchronous stream requirements.
  template <class Buffers>
  size_t read_some(const Buffers& buffers) {
    boost::system::error_code ec;
    size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  // Sends each buffer in full before the next. On a send error it returns the bytes of the whole
  // buffers already sent.
  template <class Buffers>
  size_t write_some(const Buffers& buffers, boost::system::error_code& ec) {
    ec = {};
    size_t total = 0;
    for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers); ++it) {
      net::const_buffer cb(*it);
      if (!sendAll(static_cast<const char*>(cb.data()), cb.size(), ec)) return total;
      total += cb.size();
    }
    return total;
  }
  template <class Buffers>
  size_t write_some(const Buffers& buffers) {
    boost::system::error_code ec;
    size_t n = write_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  // Loops because send may write fewer bytes than asked. MSG_NOSIGNAL makes writing to a closed
  // peer an EPIPE error instead of a SIGPIPE that would end the process.
  bool sendAll(const char* p, size_t n, boost::system::error_code& ec) {
    while (n > 0) {
      ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        ec.assign(errno, boost::system::system_category());
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::optional<Clock::time_point> deadline_;
};

// Gives a streaming handler writes and a disconnect check on the connection. It holds a reference
// to the FdStream, so it must not outlive that stream.
class SocketSink : public StreamSink {
 public:
  explicit SocketSink(FdStream& s) : s_(s) {}
  bool write(std::string_view data) override {
    boost::system::error_code ec;
    return s_.sendAll(data.data(), data.size(), ec);
  }
  // Polls with a zero timeout, so it never blocks. Hang-up or error flags mean the client is gone.
  // When the socket is only readable, a one-byte MSG_PEEK tells an orderly close (0 bytes) from
  // pending data. The data stays unread and counts as still connected.
  bool clientGone() override {
    pollfd p{s_.fd(), POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
    if (p.revents & POLLIN) {
      char c;
      ssize_t n = ::recv(s_.fd(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
      return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    return false;
  }

 private:
  FdStream& s_;
};

// Beast's standard reason phrase for the code; for example, 404 gives "Not Found".
const char* reasonText(int status) {
  return http::obsolete_reason(static_cast<http::status>(status)).data();
}

// Text form of the peer's IPv4 or IPv6 address. Empty when getpeername fails or the family is
// neither.
std::string peerAddress(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "";
  char buf[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
  } else if (ss.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, buf, sizeof buf);
  }
  return buf;
}

// Splits at the first '?'. The path is percent-decoded with '+' kept, while query parts decode '+'
// as a space. Example: "/a%20b?x=1+2&y" gives path "/a b", x="1 2" and y="". emplace keeps the
// first value of a repeated key, and the empty segment in "a&&b" adds an empty key.
void splitTarget(Request& req) {
  std::string_view t = req.target;
  size_t q = t.find('?');
  req.path = percentDecode(t.substr(0, q), false);
  if (q == std::string_view::npos) return;
  std::string_view rest = t.substr(q + 1);
  while (!rest.empty()) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    size_t eq = pair.find('=');
    std::string key = percentDecode(pair.substr(0, eq), true);
    std::string val = eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1), true);
    req.query.emplace(std::move(key), std::move(val));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
}

// Builds the status line and headers itself and adds Content-Length and Connection. A streaming
// reply gets no length and always Connection: close, since closing marks its end. A body under 64
// KiB goes in the same send as the header; a larger one is sent after it without another copy.
// HEAD still announces the body's length but sends no body. Returns false when any send fails.
bool writeResponse(FdStream& s, const Response& r, bool keepAlive, bool headOnly) {
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonText(r.status) + "\r\n";
  for (const auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
  if (r.stream) {
    head += "Connection: close\r\n\r\n";
  } else {
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!headOnly && r.body.size() < 64 * 1024) {
      head += r.body;
      boost::system::error_code ec;
      return s.sendAll(head.data(), head.size(), ec);
    }
  }
  boost::system::error_code ec;
  if (!s.sendAll(head.data(), head.size(), ec)) return false;
  if (!r.stream && !headOnly) return s.sendAll(r.body.data(), r.body.size(), ec);
  return true;
}

constexpr const char* kTooLarge = "That is more than 64 MB: send a smaller file";

// Answers and closes without reading the rest of the request. The unread
// input is drained for a moment first: closing with it pending would reset
// the connection and the client might never see the answer.
void refuse(FdStream& s, const Response& r) {
  // Announces Connection: close, then half-closes so the client sees the reply end while it may
  // still be uploading.
  writeResponse(s, r, false, false);
  ::shutdown(s.fd(), SHUT_WR);
  // Reads and discards for up to 2 seconds in 200 ms polls, and stops early once the client closes
  // or recv fails.
  auto until = Clock::now() + std::chrono::seconds(2);
  char buf[65536];
  while (Clock::now() < until) {
    pollfd p{s.fd(), POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    ssize_t n = ::recv(s.fd(), buf, sizeof buf, 0);
    if (n <= 0) break;
  }
}

// The flat_buffer lives across requests, so bytes read past one request (a pipelined next one)
// feed the next parser. A new parser is made each time because a Beast parser handles one message.
void serveConnection(int fd, const HttpServer::Handler& handler) {
  FdStream stream(fd);
  std::string remote = peerAddress(fd);
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    // A header over 64 KiB fails read_header and closes the connection with no reply.
    parser.header_limit(64 * 1024);
    parser.body_limit(kMaxBody);
    boost::system::error_code ec;
    stream.setDeadline(Clock::now() + kHeaderTimeout);
    http::read_header(stream, buffer, parser, ec);
    stream.clearDeadline();
    // The parser refuses a declared length over the limit while reading the
    // header; the body is never read.
    if (ec == http::error::body_limit) {
      refuse(stream, errorReply(413, "big", kTooLarge));
      break;
    }
    if (ec) break;  // timed out, closed or not HTTP: nothing to answer
    // The body is read with no deadline. Going over the limit while reading (for example a chunked
    // body) gives 413, and any other failure gives 400. Both go through refuse because the rest of
    // the input is unread.
    http::read(stream, buffer, parser, ec);
    if (ec == http::error::body_limit) {
      refuse(stream, errorReply(413, "big", kTooLarge));
      break;
    }
    if (ec) {
      refuse(stream, errorReply(400, "bad", "bad request"));
      break;
    }
    auto& msg = parser.get();
    Request req;
    req.method = std::string(msg.method_string());
    req.target = std::string(msg.target());
    // Names are lower-cased to match Request::header, and a repeated header keeps only its last
    // value.
    for (const auto& f : msg) {
      std::string name(f.name_string());
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      req.headers[name] = std::string(f.value());
    }
    req.body = std::move(msg.body());
    req.remoteAddr = remote;
    splitTarget(req);
    bool keepAlive = msg.keep_alive();
    Response res;
    // A handler exception becomes a 500 reply, so the connection is still answered.
    try {
      res = handler(req);
    } catch (const std::exception& e) {
      res = errorReply(500, "internal", "Something went wrong on the main computer");
    }
    // A streaming reply never keeps the connection alive, and a HEAD request gets no body.
    bool sent = writeResponse(stream, res, keepAlive && !res.stream, req.method == "HEAD");
    if (sent && res.stream) {
      SocketSink sink(stream);
      // The stream callback runs until it returns. Its exceptions are swallowed, so the after hook
      // still runs and the socket is closed.
      try {
        res.stream(sink);
      } catch (const std::exception&) {
      }
    }
    if (res.after) res.after();
    if (!sent || res.stream || !keepAlive) break;
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace

// IPv4 only: inet_pton needs a dotted-quad address. SO_REUSEADDR lets a restart bind while old
// connections sit in TIME_WAIT. getsockname reads back the kernel's choice, so port 0 gives the
// real port in port().
Result<std::unique_ptr<HttpServer>> HttpServer::listen(const std::string& address, int port) {
  std::unique_ptr<HttpServer> srv(new HttpServer());
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Status::error("listen", std::strerror(errno));
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    ::close(fd);
    return Status::error("listen", "bad address " + address);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 256) != 0) {
    std::string err = "listen tcp " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return Status::error("listen", err);
  }
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  srv->fd_ = fd;
  srv->port_ = ntohs(sa.sin_port);
  srv->address_ = address;
  return srv;
}

// stop() comes before the join because the accept thread blocks in accept4 until the socket is
// shut down. Connection threads are detached and not waited for.
HttpServer::~HttpServer() {
  stop();
  if (acceptThread_.joinable()) acceptThread_.join();
}

void HttpServer::serve(Handler handler) {
  handler_ = std::move(handler);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

// exchange makes repeated calls do nothing. Shutting down the listening socket makes a blocked
// accept4 fail. The accept thread then sees stopping_ and closes the descriptor itself.
void HttpServer::stop() {
  if (stopping_.exchange(true)) return;
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// Running out of descriptors (EMFILE, ENFILE) is retried after 50 ms; any other accept error ends
// the loop. TCP_NODELAY turns off Nagle batching for small replies and stream writes. Each
// connection thread gets its own copy of handler_.
void HttpServer::acceptLoop() {
  while (!stopping_) {
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (stopping_) break;
      if (errno == EMFILE || errno == ENFILE) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      break;
    }
    int one = 1;
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::thread([c, h = handler_] { serveConnection(c, h); }).detach();
  }
  ::close(fd_);
  fd_ = -1;
}

// Non-blocking connect to loopback. Success comes either at once, or after EINPROGRESS when the
// socket becomes writable and SO_ERROR reads zero. A timeout or refusal gives false.
bool probePort(int port, int timeoutMs) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, timeoutMs) == 1) {
      int err = 0;
      socklen_t l = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &l);
      ok = err == 0;
    }
  }
  ::close(fd);
  return ok;
}

// The timeouts apply to each send and recv call; for example, timeoutMs 2500 gives 2 s and 500000
// µs. It returns everything after the first blank line with no status check, and reading stops
// once at least 1 MiB has arrived or the server closes.
std::string fetchLocal(int port, const std::string& path, int timeoutMs) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nConnection: close\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
      char buf[4096];
      ssize_t n;
      while (out.size() < (1 << 20) && (n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, n);
    }
  }
  ::close(fd);
  auto body = out.find("\r\n\r\n");
  return body == std::string::npos ? "" : out.substr(body + 4);
}

}  // namespace vantorel
