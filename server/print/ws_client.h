// A small client for RFC 6455 WebSockets, enough for the browser's DevTools
// connection: the opening handshake, masked unfragmented text frames out,
// and data frames (fragmented or not), ping, pong and close in. No
// subprotocol, no extension, no Origin header and no closing handshake.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "print/tcp.h"
#include "store/status.h"

namespace vantorel {

// A ws:// address split into its parts; false for anything else.
struct WsUrl {
  std::string host;  // numeric IPv4, or "localhost"
  int port = 80;
  std::string path;  // path and query, starting with "/"
};
bool parseWsUrl(std::string_view url, WsUrl& out);

// Sec-WebSocket-Accept for a handshake key.
std::string wsAcceptFor(std::string_view key);

class WsConn {
 public:
  // Connects within timeoutMs and performs the handshake. A reply other than
  // 101 with the right accept value fails with "browser: websocket refused".
  static Result<std::unique_ptr<WsConn>> dial(const std::string& url, int timeoutMs);

  // One final text frame, written whole under the write lock.
  Status write(std::string_view payload);
  // The next whole message. A ping is answered at once; a close frame fails
  // with "closed"; a frame over 256 MiB with "message too large". Only one
  // thread reads at a time.
  Result<std::string> read(Clock::time_point deadline);
  // Closes the socket without a closing handshake.
  void close();

 private:
  explicit WsConn(TcpSocket s) : sock_(std::move(s)) {}
  Status writeFrame(unsigned char opcode, std::string_view payload);
  // Exactly n bytes from the buffered reader.
  Result<std::string> readExact(size_t n, Clock::time_point deadline);

  TcpSocket sock_;
  std::mutex wm_;    // held for every frame written, pongs included
  std::string buf_;  // bytes read but not yet used; touched by the reader only
  size_t pos_ = 0;
};

}  // namespace vantorel
