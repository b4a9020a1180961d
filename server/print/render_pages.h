// The page store behind /render/: documents handed to the headless browser
// from memory, each under a fresh random id for 180 seconds.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/http.h"

namespace vantorel {

// The header sent with every stored page: the page may show its own styles,
// images and fonts from this program and data: addresses, and nothing else.
// No script of the page runs, and no request leaves for another address or
// port; the renderer's own DevTools calls are not affected.
extern const char* const kRenderPagePolicy;

class PageStore {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PageStore(Clock::duration life = std::chrono::seconds(180)) : life_(life) {}

  // Stores html under a fresh id of 32 lowercase hexadecimal digits.
  std::string put(std::string html);
  // The page, while it has not expired.
  std::optional<std::string> get(const std::string& id);
  size_t size();

  // /render/<id>: 200 with the page for a loopback caller (peer and Host
  // header), else 404 "404 page not found".
  Response serve(const Request& req);

 private:
  // REQUIRES: mu_ held.
  void dropExpiredLocked(Clock::time_point now);

  const Clock::duration life_;
  std::mutex mu_;
  struct Page {
    std::string html;
    Clock::time_point expires;
  };
  std::map<std::string, Page> pages_;  // Guarded by mu_
};

}  // namespace vantorel
