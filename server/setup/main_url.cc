#include "setup/main_url.h"

#include <cctype>

namespace vantorel {

Result<std::string> normMainURL(const std::string& address) {
  std::string s = address;
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  while (!s.empty() && !notSpace(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && !notSpace(s[start])) ++start;
  s.erase(0, start);
  for (const char* scheme : {"http://", "https://"}) {
    std::string p = scheme;
    if (s.size() >= p.size()) {
      bool same = true;
      for (size_t i = 0; i < p.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) same = false;
      }
      if (same) {
        s.erase(0, p.size());
        break;
      }
    }
  }
  while (!s.empty() && s.back() == '/') s.pop_back();
  if (s.empty()) return Status::error("main", "Enter the address of the main computer");

  std::string host = s, port = "8770";
  // host:port, where the host itself has no ":" (a bare IPv6 address keeps all).
  size_t colon = s.rfind(':');
  if (colon != std::string::npos && s.find(':') == colon) {
    host = s.substr(0, colon);
    port = s.substr(colon + 1);
  } else if (!s.empty() && s.front() == '[') {
    size_t close = s.find(']');
    if (close != std::string::npos) {
      host = s.substr(1, close - 1);
      if (close + 1 < s.size() && s[close + 1] == ':') port = s.substr(close + 2);
      else if (close + 1 != s.size()) host = s;
    }
  }
  const std::string bad = "That address does not look right — it is like 192.168.1.20";
  if (host.empty() || host.find_first_of(" \t/\\?#@") != std::string::npos) {
    return Status::error("main", bad);
  }
  bool portOk = !port.empty() && port.size() <= 5;
  for (char c : port) portOk = portOk && std::isdigit(static_cast<unsigned char>(c));
  // Digits only and at most five of them, so std::stoi cannot throw here.
  if (!portOk || std::stoi(port) < 1 || std::stoi(port) > 65535) return Status::error("main", bad);
  // An IPv6 host gets its brackets back for the URL.
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + port + "/";
}

}  // namespace vantorel
