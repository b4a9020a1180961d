// Plain request and reply records that route handlers work with, so that a
// handler is a function tests can call without a socket.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/json.h"

namespace vantorel {

constexpr size_t kMaxBody = 64u << 20;  // 64 MiB

struct Request {
  std::string method;
  std::string target;                         // path and query as sent
  std::string path;                           // decoded path without the query
  std::map<std::string, std::string> query;   // decoded query parameters
  std::map<std::string, std::string> headers; // names in lower case
  std::string body;
  std::string remoteAddr;                     // the peer's IP address

  // Empty when absent; name in any case.
  std::string header(std::string_view name) const;
  std::string param(const std::string& name) const;
};

// Where a streaming reply writes after its header went out.
class StreamSink {
 public:
  virtual ~StreamSink() = default;
  // False once the client can no longer be written to.
  virtual bool write(std::string_view data) = 0;
  // True when the client closed its side or the connection broke.
  virtual bool clientGone() = 0;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Set for a streaming reply: runs after the status and headers are sent,
  // until the client leaves; the connection closes afterwards.
  std::function<void(StreamSink&)> stream;
  // Runs once the reply has been sent (for example: close the quit signal).
  std::function<void()> after;

  void setHeader(const std::string& name, std::string value);
};

// JSON reply with the system's content type and no caching.
Response jsonReply(const json::value& v, int status = 200);
Response jsonTextReply(std::string text, int status = 200);
// {"error": kind, "message": message}
Response errorReply(int status, const std::string& kind, const std::string& message);

// A JSON request body whose keys match without regard to letter case.
class Body {
 public:
  // ok() is false when the text is not a JSON object; an empty text is an
  // empty object.
  static Result<Body> parse(std::string_view text);
  const json::value* get(std::string_view key) const;
  std::string str(std::string_view key) const;  // empty unless a string
  const json::object& object() const { return obj_; }

 private:
  json::object obj_;
};

bool iequals(std::string_view a, std::string_view b);
std::string percentDecode(std::string_view s, bool plusIsSpace);

}  // namespace vantorel
