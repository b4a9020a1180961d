// For the print tests: a receipt printer stand-in that listens on a
// loopback address and keeps the bytes of every connection, and a small
// ESC/POS decoder that turns a receipt stream back into its picture.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <png.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::testing {

class PrinterStandIn {
 public:
  // Listens on ip at a port of its own (port 0: any free one).
  explicit PrinterStandIn(const std::string& ip = "127.0.0.1", int port = 0) : ip_(ip) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, ip.c_str(), &sa.sin_addr);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(fd_, 64) == 0;
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    thread_ = std::thread([this] { loop(); });
  }
  ~PrinterStandIn() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  bool ok() const { return ok_; }
  int port() const { return port_; }
  std::string name() const { return "ip:" + ip_ + ":" + std::to_string(port_); }

  // Waits until n jobs (connections closed by the sender) arrived.
  std::vector<std::string> waitJobs(size_t n, int timeoutMs = 20000) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return jobs_.size() >= n; });
    return jobs_;
  }
  size_t connections() const { return connections_; }

 private:
  void loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++connections_;
      std::string data;
      char buf[65536];
      for (;;) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 5000) <= 0) break;
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
      }
      ::close(c);
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(data));
      cv_.notify_all();
    }
  }

  std::string ip_;
  int fd_ = -1, port_ = 0;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> connections_{0};
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> jobs_;  // Guarded by mu_
  std::thread thread_;
};

// A one-bit picture: bits[y][x], true = black.
struct Bitmap {
  int width = 0;
  std::vector<std::vector<bool>> rows;
  bool operator==(const Bitmap&) const = default;
};

struct DecodedReceipt {
  bool valid = false;
  std::string error;
  bool drawer = false, cut = false;
  int rowBytes = 0;
  std::vector<int> bands;  // rows per raster command
  Bitmap picture;
};

// Reads ESC @, [ESC p 0 25 250], GS v 0 bands, ESC d 4, [GS V 66 0].
inline DecodedReceipt decodeEscpos(const std::string& s) {
  DecodedReceipt d;
  size_t i = 0;
  auto has = [&](std::string_view cmd) { return s.compare(i, cmd.size(), cmd) == 0; };
  auto fail = [&](const char* why) {
    d.error = why;
    return d;
  };
  if (!has(std::string_view("\x1b\x40", 2))) return fail("no ESC @");
  i += 2;
  if (has(std::string_view("\x1b\x70\x00\x19\xfa", 5))) {
    d.drawer = true;
    i += 5;
  }
  while (has(std::string_view("\x1d\x76\x30\x00", 4))) {
    if (i + 8 > s.size()) return fail("short band header");
    int xb = static_cast<unsigned char>(s[i + 4]) + 256 * static_cast<unsigned char>(s[i + 5]);
    int rows = static_cast<unsigned char>(s[i + 6]) + 256 * static_cast<unsigned char>(s[i + 7]);
    i += 8;
    if (d.rowBytes && d.rowBytes != xb) return fail("bands of different widths");
    d.rowBytes = xb;
    d.picture.width = xb * 8;
    if (i + static_cast<size_t>(xb) * rows > s.size()) return fail("short band");
    for (int y = 0; y < rows; ++y) {
      std::vector<bool> row(xb * 8);
      for (int x = 0; x < xb * 8; ++x) row[x] = (static_cast<unsigned char>(s[i + x / 8]) >> (7 - x % 8)) & 1;
      d.picture.rows.push_back(std::move(row));
      i += xb;
    }
    d.bands.push_back(rows);
  }
  if (!has("\x1b\x64\x04")) return fail("no ESC d 4 after the image");
  i += 3;
  if (has(std::string_view("\x1d\x56\x42\x00", 4))) {
    d.cut = true;
    i += 4;
  }
  if (i != s.size()) return fail("bytes after the end");
  d.valid = true;
  return d;
}

// The picture a printer of the given width should print for a PNG: the
// same darkness rule, trimmed of white rows at the bottom.
inline Bitmap thresholdPng(const std::string& pngBytes, int dots) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  Bitmap b;
  if (!png_image_begin_read_from_memory(&img, pngBytes.data(), pngBytes.size())) return b;
  img.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> px(PNG_IMAGE_SIZE(img));
  png_image_finish_read(&img, nullptr, px.data(), 0, nullptr);
  int rowBytes = (dots + 7) / 8;
  b.width = rowBytes * 8;
  for (unsigned y = 0; y < img.height; ++y) {
    std::vector<bool> row(b.width);
    for (int x = 0; x < b.width && x < static_cast<int>(img.width); ++x) {
      const unsigned char* p = &px[(y * img.width + x) * 4];
      // 16-bit components premultiplied by alpha, as the rule is written.
      uint32_t a = p[3] * 257u;
      auto c = [a](unsigned char v) { return v * 257u * a / 0xFFFF; };
      row[x] = a >= 0x4000 && (299 * c(p[0]) + 587 * c(p[1]) + 114 * c(p[2])) / 1000 / 256 < 150;
    }
    b.rows.push_back(std::move(row));
  }
  while (b.rows.size() > 1) {
    bool any = false;
    for (int x = 0; x < std::min<int>(dots, img.width); ++x) any = any || b.rows.back()[x];
    if (any) break;
    b.rows.pop_back();
  }
  return b;
}

// Width and height of a PNG; {0, 0} when it does not decode.
inline std::pair<int, int> pngSize(const std::string& pngBytes) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, pngBytes.data(), pngBytes.size())) return {0, 0};
  std::pair<int, int> wh{static_cast<int>(img.width), static_cast<int>(img.height)};
  png_image_free(&img);
  return wh;
}

// PNG bytes of an RGBA picture.
inline std::string encodePng(int w, int h, const std::vector<unsigned char>& rgba) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// Pages of a PDF, counted from its page objects.
inline int pdfPageCount(const std::string& pdf) {
  int n = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
    if (at + 11 >= pdf.size() || pdf[at + 11] != 's') ++n;
  }
  return n;
}

}  // namespace vantorel::testing
