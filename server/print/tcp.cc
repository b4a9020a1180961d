/*
 * Wraps a nonblocking IPv4 TCP socket so that connecting, writing and reading each finish by a
 * deadline on the steady clock. A call that would block waits in waitFor, which polls until that
 * deadline, and then retries. The address helpers convert between dotted text and a 32-bit value
 * that holds the first number in its top byte.
 */
#include "print/tcp.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace vantorel {
namespace {

int msUntil(Clock::time_point deadline) {
  // poll treats a negative timeout as waiting forever, so a passed deadline is clamped to 0; poll
  // then returns at once and waitFor reports false.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for events on fd until the deadline; false when it passed.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, msUntil(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // let the next call report the error
  }
}

}  // namespace

TcpSocket& TcpSocket::operator=(TcpSocket&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

Result<TcpSocket> TcpSocket::connect(const std::string& ip, int port, int timeoutMs) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, ip.c_str(), &sa.sin_addr) != 1) return Status::error("net", "not an IPv4 address");
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Status::error("net", std::strerror(errno));
  // From here the descriptor is owned by s, so every early return below closes it.
  TcpSocket s(fd);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // On a nonblocking socket connect normally fails with EINPROGRESS; the socket becoming writable
  // marks completion, and SO_ERROR then holds the outcome.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS) return Status::error("net", std::strerror(errno));
    if (!waitFor(fd, POLLOUT, deadline)) return Status::error("net", "timed out");
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) return Status::error("net", std::strerror(err));
  }
  // Disables Nagle's algorithm, so small writes leave at once.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

Status TcpSocket::writeAll(std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
    ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd_, POLLOUT, deadline)) return Status::error("net", "write timed out");
      continue;
    }
    return Status::error("net", std::strerror(errno));
  }
  return {};
}

Result<std::string> TcpSocket::readSome(size_t max, Clock::time_point deadline) {
  std::string buf(max, '\0');
  for (;;) {
    ssize_t n = ::recv(fd_, buf.data(), max, 0);
    if (n >= 0) {
      // A zero-byte recv is the peer's orderly close and comes back as an empty string.
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waitFor(fd_, POLLIN, deadline)) return Status::error("net", "no answer in time");
      continue;
    }
    return Status::error("net", std::strerror(errno));
  }
}

void TcpSocket::shutdown() {
  // Leaves the descriptor open, so a thread polling it wakes with end-of-file or an error.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TcpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 makes a second close, and the destructor after a close, do nothing.
  fd_ = -1;
}

bool parseIPv4(std::string_view text, uint32_t& out) {
  uint32_t addr = 0;
  int parts = 0;
  size_t i = 0;
  while (parts < 4) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    int v = 0, digits = 0;
    // Reading stops after a fourth digit so that such a part is rejected below instead of growing
    // v.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      v = v * 10 + (text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits > 3 || v > 255) return false;
    addr = (addr << 8) | static_cast<uint32_t>(v);
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
  }
  if (i != text.size()) return false;
  out = addr;
  return true;
}

std::string formatIPv4(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
         "." + std::to_string(a & 255);
}

}  // namespace vantorel
