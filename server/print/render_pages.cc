/*
 * Keeps HTML documents in memory for the renderer's browser and serves them at /render/<id>. put
 * stores a page under a random 128-bit id with an expiry time. put, get and size each drop expired
 * pages under the mutex first, so no timer is involved. serve answers only local requests, with
 * the same 404 for a foreign caller, an unknown id and an expired page.
 */
#include "print/render_pages.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "core/request_origin.h"

namespace vantorel {

const char* const kRenderPagePolicy =
    "default-src 'none'; img-src 'self' data:; font-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

namespace {

std::string newPageId() {
  unsigned char b[16];
  // A failed random source throws rather than handing out an id from an unfilled buffer.
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("random source failed");
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char c : b) {
    // Each byte gives two hex digits, high nibble first: 0x3f becomes "3f", so 16 bytes make 32
    // characters.
    id.push_back(hex[c >> 4]);
    id.push_back(hex[c & 15]);
  }
  return id;
}

Response notFound() {
  Response r;
  r.status = 404;
  r.setHeader("Content-Type", "text/plain; charset=utf-8");
  r.body = "404 page not found\n";
  return r;
}

}  // namespace

std::string PageStore::put(std::string html) {
  std::string id = newPageId();
  auto now = Clock::now();
  std::lock_guard lock(mu_);
  dropExpiredLocked(now);
  pages_[id] = Page{std::move(html), now + life_};
  return id;
}

std::optional<std::string> PageStore::get(const std::string& id) {
  std::lock_guard lock(mu_);
  dropExpiredLocked(Clock::now());
  auto it = pages_.find(id);
  if (it == pages_.end()) return std::nullopt;
  return it->second.html;
}

size_t PageStore::size() {
  std::lock_guard lock(mu_);
  dropExpiredLocked(Clock::now());
  return pages_.size();
}

void PageStore::dropExpiredLocked(Clock::time_point now) {
  for (auto it = pages_.begin(); it != pages_.end();) {
    it = it->second.expires <= now ? pages_.erase(it) : std::next(it);
  }
}

Response PageStore::serve(const Request& req) {
  if (!isLocalRequest(req)) return notFound();
  // The id is everything after the length of "/render/". A shorter path gives an empty id, which
  // no stored 32-digit id matches.
  std::string id = req.path.substr(std::min(req.path.size(), std::string("/render/").size()));
  auto html = get(id);
  if (!html) return notFound();
  Response r;
  r.setHeader("Content-Type", "text/html; charset=utf-8");
  r.setHeader("Cache-Control", "no-store");
  r.setHeader("Content-Security-Policy", kRenderPagePolicy);
  r.setHeader("X-Content-Type-Options", "nosniff");
  r.body = std::move(*html);
  return r;
}

}  // namespace vantorel
