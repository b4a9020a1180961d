/*
 * Serves the browser client from files compiled into the executable. fileTable indexes
 * embeddedFiles by path once, on first use, and serveStatic looks the request path up there, picks
 * a Content-Type from the file extension, and answers a plain-text 404 for unknown paths.
 */
#include "core/static_files.h"

#include <unordered_map>

namespace vantorel {
namespace {

std::string contentType(std::string_view path) {
  static const std::unordered_map<std::string, std::string> types = {
      {"html", "text/html; charset=utf-8"},  {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},          {"png", "image/png"},
      {"svg", "image/svg+xml"},              {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},               {"woff", "font/woff"},
      {"ttf", "font/ttf"},                   {"otf", "font/otf"},
      {"txt", "text/plain; charset=utf-8"},  {"webmanifest", "application/manifest+json"},
  };
  // The extension after the last dot is matched exactly and case-sensitively: "fonts/a.woff2"
  // gives font/woff2, while "logo.PNG" or a name with no dot falls back to
  // application/octet-stream.
  auto dot = path.find_last_of('.');
  if (dot != std::string_view::npos) {
    auto it = types.find(std::string(path.substr(dot + 1)));
    if (it != types.end()) return it->second;
  }
  return "application/octet-stream";
}

const std::unordered_map<std::string_view, std::string_view>& fileTable() {
  static const auto table = [] {
    std::unordered_map<std::string_view, std::string_view> t;
    // The views point into the embedded data, which lives as long as the program; if two entries
    // share a path, emplace keeps the first.
    for (const auto& f : embeddedFiles()) t.emplace(f.path, f.data);
    return t;
  }();
  return table;
}

}  // namespace

Response serveStatic(const Request& req) {
  std::string_view path = req.path;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  auto it = fileTable().find(path);
  if (it == fileTable().end()) {
    Response r;
    r.status = 404;
    r.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    r.body = "404 page not found\n";
    return r;
  }
  Response r;
  r.headers = {{"Content-Type", contentType(path)}, {"Cache-Control", "no-cache"}};
  // A bill downloaded as a file and opened from disk loads its fonts from
  // here; browsers fetch fonts with CORS, and fonts hold nothing private.
  if (path.rfind("fonts/", 0) == 0) r.headers.emplace_back("Access-Control-Allow-Origin", "*");
  r.body = std::string(it->second);
  return r;
}

}  // namespace vantorel
