/*
 * Builds the JSON start-up state returned at /api/state, which needs no login: program name and
 * version, whether first-time setup is still needed, the active users to pick at login, the
 * caller's own session if any, welcome data for the login screen, the LAN addresses the program
 * answers on, and the data folder and configuration. lanURLs walks the system's interface list,
 * welcome reads the settings document and counts today's invoices in one store read, and
 * loginUsers keeps only active users. addStateRoute registers stateRoute on the router.
 */
#include "core/state_route.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <ctime>

#include "core/request_origin.h"
#include "core/sessions.h"
#include "core/user_rules.h"

namespace vantorel {
namespace {

// Local calendar date as YYYY-MM-DD, compared by welcome with each invoice's "day" string; ten
// characters plus the terminator fit the 16-byte buffer.
std::string today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Empty string when the key is missing or not a string, so callers never get a null or a number
// for these text fields.
std::string textField(const Doc& d, const char* key) {
  const json::value* v = d.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

json::array loginUsers(App& app) {
  json::array out;
  // Only id, name and role are copied out, so nothing else stored on a user reaches this reply
  // sent without a login; users whose active is false are skipped.
  for (const auto& u : app.store->Query("users", {}, "name", false, 0)) {
    if (!userActive(u)) continue;
    out.emplace_back(json::object{{"id", textField(u, "id")}, {"name", textField(u, "name")},
                                  {"role", textField(u, "role")}});
  }
  return out;
}

}  // namespace

std::vector<std::string> lanURLs(int port) {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  // When the interface list cannot be read, the client simply gets no LAN addresses.
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    in_addr v4{};
    if (a->ifa_addr->sa_family == AF_INET) {
      v4 = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr;
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const in6_addr& v6 = reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr;
      if (!IN6_IS_ADDR_V4MAPPED(&v6)) continue;
      std::memcpy(&v4, &v6.s6_addr[12], 4);
    } else {
      continue;
    }
    uint32_t host = ntohl(v4.s_addr);
    if ((host >> 16) == 0xA9FE) continue;  // 169.254.0.0/16
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &v4, buf, sizeof buf);
    out.push_back("http://" + std::string(buf) + ":" + std::to_string(port) + "/");
  }
  ::freeifaddrs(list);
  return out;
}

json::object welcome(App& app) {
  json::object w;
  auto settings = app.store->Get("meta", "settings");
  w["shopName"] = settings ? textField(*settings, "shopName") : "";
  if (settings) {
    std::string logo = textField(*settings, "logo");
    // The logo is passed on only as an inline data:image/ URL under 200000 characters; otherwise
    // the field is absent rather than empty.
    if (logo.rfind("data:image/", 0) == 0 && logo.size() > 10 && logo.size() < 200000) w["logo"] = logo;
  }
  std::string day = today();
  long long bills = 0;
  // Counts invoices whose day equals today's local date; a missing or non-string status still
  // counts, and only "cancelled" is excluded.
  app.store->Read([&](const Table& t) {
    auto col = t.find("invoices");
    if (col == t.end()) return;
    for (const auto& [id, inv] : col->second) {
      const json::value* d = inv.if_contains("day");
      const json::value* s = inv.if_contains("status");
      bool cancelled = s && s->is_string() && s->get_string() == "cancelled";
      if (d && d->is_string() && d->get_string() == day && !cancelled) ++bills;
    }
  });
  w["todayBills"] = bills;
  return w;
}

Response stateRoute(App& app, const Request& req) {
  json::value me = nullptr;
  // me stays JSON null when the request carries no valid session.
  if (auto s = sessionOf(app, req)) me = json::object{{"id", s->UserID}, {"name", s->Name}, {"role", s->Role}};
  json::array lan;
  for (auto& u : lanURLs(app.port)) lan.emplace_back(u);
  json::object o;
  o["app"] = "vantorel";
  o["product"] = kProduct;
  o["version"] = kVersion;
  // true only while the users collection is empty.
  o["setup"] = app.store->Count("users") == 0;
  o["users"] = loginUsers(app);
  o["me"] = std::move(me);
  o["welcome"] = welcome(app);
  o["lan"] = std::move(lan);
  o["local"] = isLocal(req);
  // The services below report here once they are part of the program.
  o["emailOn"] = false;
  o["update"] = nullptr;
  o["branch"] = nullptr;
  o["dataDir"] = app.dataDir;
  o["config"] = configToJson(app.configCopy());
  o["autoStart"] = false;
  return jsonReply(o);
}

void addStateRoute(Router& r) { r.add("/api/state", stateRoute); }

}  // namespace vantorel
