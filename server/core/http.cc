/*
 * Small helpers shared by the HTTP layer: case-insensitive comparison, percent decoding, header
 * and query lookups on a Request, header setting on a Response, JSON reply builders and a JSON
 * body whose keys match in any case. Request::header relies on the server storing header names in
 * lower case. Every JSON reply goes through jsonTextReply, so each gets the same content type, no
 * caching and a trailing newline.
 */
#include "core/http.h"

#include <cctype>

namespace vantorel {

// Compares byte by byte with std::tolower, so only single-byte letters fold. Strings of different
// lengths are unequal before any byte is looked at.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A '%' becomes one byte only when two hex digits follow; otherwise it is kept. Example with
// plusIsSpace: "%41%zz+" gives "A%zz ". A '%' in the last two positions also stays as it is.
std::string percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hex(s[i + 1]);
      int l = hex(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += (plusIsSpace && s[i] == '+') ? ' ' : s[i];
  }
  return out;
}

// Lower-cases the asked name to match the lower-case keys, so "X-Token" finds "x-token". An absent
// header gives an empty string.
std::string Request::header(std::string_view name) const {
  std::string key;
  for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = headers.find(key);
  return it == headers.end() ? std::string() : it->second;
}

std::string Request::param(const std::string& name) const {
  auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

// Replaces the value of the first header matching in any case and keeps its position; otherwise
// appends. Duplicates added directly to headers are not merged.
void Response::setHeader(const std::string& name, std::string value) {
  for (auto& h : headers) {
    if (iequals(h.first, name)) {
      h.second = std::move(value);
      return;
    }
  }
  headers.emplace_back(name, std::move(value));
}

Response jsonTextReply(std::string text, int status) {
  Response r;
  r.status = status;
  r.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}};
  r.body = std::move(text);
  r.body += '\n';
  return r;
}

Response jsonReply(const json::value& v, int status) { return jsonTextReply(toJson(v), status); }

Response errorReply(int status, const std::string& kind, const std::string& message) {
  return jsonReply(json::object{{"error", kind}, {"message", message}}, status);
}

// Text of only whitespace, or none, gives an empty object. Valid JSON that is not an object, such
// as an array, is refused with kind "bad". Invalid JSON returns the parser's own status.
Result<Body> Body::parse(std::string_view text) {
  Body b;
  bool blank = true;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      blank = false;
      break;
    }
  }
  if (blank) return b;
  auto v = parseJson(text);
  if (!v) return v.status();
  if (!v->is_object()) return Status::error("bad", "the body is not a JSON object");
  b.obj_ = std::move(v->get_object());
  return b;
}

// An exact key match wins; otherwise the first key equal in any case, in the object's order.
const json::value* Body::get(std::string_view key) const {
  if (auto* v = obj_.if_contains(key)) return v;
  for (const auto& kv : obj_) {
    if (iequals(kv.key(), key)) return &kv.value();
  }
  return nullptr;
}

std::string Body::str(std::string_view key) const {
  const json::value* v = get(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace vantorel
