// Plain TCP over POSIX sockets with deadlines: the printer sends, the
// network search and the DevTools connection use it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "store/status.h"

namespace vantorel {

using Clock = std::chrono::steady_clock;

// A connected socket, closed on destruction.
class TcpSocket {
 public:
  TcpSocket() = default;
  explicit TcpSocket(int fd) : fd_(fd) {}
  TcpSocket(TcpSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  TcpSocket& operator=(TcpSocket&& o) noexcept;
  ~TcpSocket() { close(); }

  bool isOpen() const { return fd_ >= 0; }
  // Connects to a numeric IPv4 address within timeoutMs. The error message
  // is the system's reason ("connection refused", "timed out").
  static Result<TcpSocket> connect(const std::string& ip, int port, int timeoutMs);
  // Writes every byte before the deadline.
  Status writeAll(std::string_view data, Clock::time_point deadline);
  // Up to max bytes once some arrive before the deadline; an empty result
  // means the peer closed.
  Result<std::string> readSome(size_t max, Clock::time_point deadline);
  // Ends both directions at once, also while another thread waits on it.
  void shutdown();
  void close();

 private:
  int fd_ = -1;
};

// a.b.c.d with four numbers of 0 to 255; false for anything else.
bool parseIPv4(std::string_view text, uint32_t& out);
std::string formatIPv4(uint32_t addr);

}  // namespace vantorel
