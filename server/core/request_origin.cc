/*
 * Classifies a request by its peer address, its Host header and its Origin header. loopbackIp is
 * the shared test: it strips optional brackets and accepts any IPv4 127.x.x.x, IPv6 ::1 and
 * IPv4-mapped 127 addresses. hostOnly and lower normalise the Host header before that test.
 * isLocalRequest needs both the peer and the Host to be loopback, while originAllowed lets any
 * request without an Origin header through.
 */
#include "core/request_origin.h"

#include <arpa/inet.h>

#include <cctype>

namespace vantorel {
namespace {

bool loopbackIp(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr a4;
  if (::inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  in6_addr a6;
  if (::inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) return a6.s6_addr[12] == 127;
  }
  return false;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The host of a Host header value, without the port.
std::string hostOnly(const std::string& hostHeader) {
  // Brackets are kept for loopbackIp to strip: "[::1]:8770" gives "[::1]". Without a ']' the whole
  // value is returned, and it then fails to parse as an address.
  if (!hostHeader.empty() && hostHeader.front() == '[') {
    auto close = hostHeader.find(']');
    return close == std::string::npos ? hostHeader : hostHeader.substr(0, close + 1);
  }
  auto colon = hostHeader.find(':');
  return colon == std::string::npos ? hostHeader : hostHeader.substr(0, colon);
}

}  // namespace

bool isLocal(const Request& req) { return loopbackIp(req.remoteAddr); }

bool hostIsLoopback(const Request& req) {
  std::string host = lower(hostOnly(req.header("host")));
  if (host.empty()) return false;
  // ".localhost" is 10 characters, so "shop.localhost" passes while a bare ".localhost" does not.
  if (host == "localhost" || (host.size() > 10 && host.substr(host.size() - 10) == ".localhost")) {
    return true;
  }
  return loopbackIp(host);
}

bool isLocalRequest(const Request& req) { return isLocal(req) && hostIsLoopback(req); }

bool originAllowed(const Request& req) {
  auto it = req.headers.find("origin");
  if (it == req.headers.end()) return true;
  return lower(it->second) == "http://" + lower(req.header("host"));
}

}  // namespace vantorel
