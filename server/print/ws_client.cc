/*
 * Implements the client side of a WebSocket over TcpSocket. dial checks the address, connects,
 * sends the upgrade request and reads the reply head into buf_; any bytes after the head stay
 * there, with pos_ marking the next unused one. read takes whole frames through readExact, which
 * shares buf_ and pos_ with dial. Every frame goes out through writeFrame under wm_, because a
 * reader answering a ping writes at the same time as callers of write.
 */
#include "print/ws_client.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>

#include "store/base64.h"

namespace vantorel {
namespace {

// A declared frame length above 256 MiB is refused before its payload is read, so the buffer never
// grows toward it.
constexpr size_t kMaxFrame = 256u << 20;
// Each frame write gets 20 seconds, counted from the moment it starts.
constexpr int kWriteMs = 20000;

// Throws rather than returning unfilled bytes; the handshake key and every masking key come from
// here.
std::string randomBytes(size_t n) {
  std::string b(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), static_cast<int>(n)) != 1) {
    throw std::runtime_error("random source failed");
  }
  return b;
}

bool iStartsWith(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The casts to unsigned char keep std::tolower away from negative values.
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool parseWsUrl(std::string_view url, WsUrl& out) {
  constexpr std::string_view scheme = "ws://";
  if (url.substr(0, scheme.size()) != scheme) return false;
  url.remove_prefix(scheme.size());
  size_t slash = url.find('/');
  std::string_view hostPort = url.substr(0, slash);
  out.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  size_t colon = hostPort.rfind(':');
  std::string_view host = hostPort.substr(0, colon);
  out.port = 80;
  if (colon != std::string_view::npos) {
    std::string_view p = hostPort.substr(colon + 1);
    // At most five digits keeps v small enough for the range check that follows.
    if (p.empty() || p.size() > 5) return false;
    int v = 0;
    for (char c : p) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 65535) return false;
    out.port = v;
  }
  uint32_t ip;
  // TcpSocket::connect accepts only numeric addresses, so the one name allowed is replaced here.
  if (host == "localhost") host = "127.0.0.1";
  if (!parseIPv4(host, ip)) return false;
  out.host = std::string(host);
  return true;
}

std::string wsAcceptFor(std::string_view key) {
  // The client's key plus the protocol's fixed string, hashed with SHA-1, gives the 20-byte digest
  // that is sent back in Base64.
  std::string text = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return base64Encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

Result<std::unique_ptr<WsConn>> WsConn::dial(const std::string& url, int timeoutMs) {
  WsUrl u;
  if (!parseWsUrl(url, u)) return Status::error("browser", "browser: bad DevTools address " + url);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto sock = TcpSocket::connect(u.host, u.port, timeoutMs);
  if (!sock) return Status::error("browser", "browser: " + sock.status().message());
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<WsConn> c(new WsConn(std::move(*sock)));
  std::string key = base64Encode(randomBytes(16));
  std::string hostPort = u.host + ":" + std::to_string(u.port);
  std::string req = "GET " + u.path + " HTTP/1.1\r\nHost: " + hostPort +
                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                    "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  Status ws = c->sock_.writeAll(req, deadline);
  if (!ws) return Status::error("browser", "browser: " + ws.message());

  // The reply's head, up to the empty line; frames may follow in the buffer.
  size_t end;
  while ((end = c->buf_.find("\r\n\r\n")) == std::string::npos) {
    // The 64 KiB cap is checked before each read, so a reply head that never ends cannot fill
    // memory.
    if (c->buf_.size() > 65536) return Status::error("browser", "browser: websocket refused");
    auto more = c->sock_.readSome(65536, deadline);
    if (!more || more->empty()) return Status::error("browser", "browser: websocket refused");
    c->buf_ += *more;
  }
  std::string_view head(c->buf_.data(), end);
  // Only the start of the status line is checked; the reason phrase is ignored.
  bool switched = head.substr(0, 12) == "HTTP/1.1 101";
  bool accepted = false;
  std::string want = wsAcceptFor(key);
  // Each pass takes one header line after the status line; the last line has no following CRLF
  // inside head, so lineEnd becomes npos, the line runs to the end and the loop stops.
  size_t lineStart = head.find("\r\n");
  while (lineStart != std::string_view::npos) {
    lineStart += 2;
    size_t lineEnd = head.find("\r\n", lineStart);
    std::string_view line = head.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
    if (iStartsWith(line, "sec-websocket-accept:")) {
      // 21 is the length of "sec-websocket-accept:".
      std::string_view v = line.substr(21);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
      // If the header appears more than once, the last one decides.
      accepted = v == want;
    }
    lineStart = lineEnd;
  }
  if (!switched || !accepted) {
    c->close();
    return Status::error("browser", "browser: websocket refused");
  }
  // Skips the blank line and keeps any frames the server already sent.
  c->pos_ = end + 4;
  return c;
}

// Sets the FIN bit, and the mask bit that a client must set. For 126 to 65535 bytes the marker is
// 0xFE (mask plus 126) followed by a 16-bit length, so a 300-byte payload gets 0xFE 0x01 0x2C;
// longer payloads use 0xFF and a 64-bit big-endian length.
Status WsConn::writeFrame(unsigned char opcode, std::string_view payload) {
  std::string frame;
  frame.reserve(payload.size() + 14);
  frame.push_back(static_cast<char>(0x80 | opcode));
  size_t n = payload.size();
  if (n < 126) {
    frame.push_back(static_cast<char>(0x80 | n));
  } else if (n <= 65535) {
    frame.push_back(static_cast<char>(0xFE));
    frame.push_back(static_cast<char>(n >> 8));
    frame.push_back(static_cast<char>(n & 255));
  } else {
    frame.push_back(static_cast<char>(0xFF));
    for (int i = 7; i >= 0; --i) frame.push_back(static_cast<char>((static_cast<uint64_t>(n) >> (8 * i)) & 255));
  }
  std::string key = randomBytes(4);
  frame += key;
  for (size_t i = 0; i < n; ++i) frame.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
  // Only the send itself is locked, so frames from two threads never interleave on the wire.
  std::lock_guard lock(wm_);
  return sock_.writeAll(frame, Clock::now() + std::chrono::milliseconds(kWriteMs));
}

Status WsConn::write(std::string_view payload) { return writeFrame(0x1, payload); }

Result<std::string> WsConn::readExact(size_t n, Clock::time_point deadline) {
  // The buffer is compacted only when more bytes are needed, and at least 64 KiB is requested per
  // read.
  while (buf_.size() - pos_ < n) {
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    auto more = sock_.readSome(std::max<size_t>(65536, n - buf_.size()), deadline);
    if (!more) return more.status();
    if (more->empty()) return Status::error("net", "the connection was closed");
    buf_ += *more;
  }
  std::string out = buf_.substr(pos_, n);
  pos_ += n;
  return out;
}

Result<std::string> WsConn::read(Clock::time_point deadline) {
  std::string message;
  for (;;) {
    auto head = readExact(2, deadline);
    if (!head) return head.status();
    auto b0 = static_cast<unsigned char>((*head)[0]);
    auto b1 = static_cast<unsigned char>((*head)[1]);
    uint64_t len = b1 & 0x7F;
    // 126 means a 16-bit length follows, and 127 a 64-bit length, both big-endian.
    if (len >= 126) {
      auto ext = readExact(len == 126 ? 2 : 8, deadline);
      if (!ext) return ext.status();
      len = 0;
      for (char c : *ext) len = (len << 8) | static_cast<unsigned char>(c);
    }
    if (len > kMaxFrame) return Status::error("browser", "message too large");
    std::string key;
    // A masked frame from the server is unmasked like a client frame.
    if (b1 & 0x80) {
      auto k = readExact(4, deadline);
      if (!k) return k.status();
      key = *k;
    }
    auto payload = readExact(static_cast<size_t>(len), deadline);
    if (!payload) return payload.status();
    if (!key.empty()) {
      for (size_t i = 0; i < payload->size(); ++i) (*payload)[i] ^= key[i % 4];
    }
    // Control frames can arrive between fragments: ping is answered with a pong carrying the same
    // payload, pong is dropped, and close ends reading. Text, binary and continuation payloads are
    // appended to message.
    switch (b0 & 0x0F) {
      case 0x8:
        return Status::error("browser", "closed");
      case 0x9: {
        Status s = writeFrame(0xA, *payload);
        if (!s) return s;
        continue;
      }
      case 0xA:
        continue;
      default:
        message += *payload;
    }
    // Returns only after the frame that has the FIN bit set.
    if (b0 & 0x80) return message;
  }
}

void WsConn::close() {
  // The descriptor stays open until the object is destroyed; a reader blocked in read wakes and
  // fails.
  sock_.shutdown();
}

}  // namespace vantorel
