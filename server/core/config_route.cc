/*
 * Serves the owner-only settings route. configRoute checks the role and parses the body. Under
 * app.cfgMu, applyLocked merges the allowed keys into app.cfg, the file is saved, and the record
 * is copied out, so the reply is built after the lock is released. Keys absent from the body leave
 * their fields as they were.
 */
#include "core/config_route.h"

#include "core/access.h"

namespace vantorel {
namespace {

// Returns an empty string when s holds only whitespace, so a blank printer name clears that field;
// "  p1 " becomes "p1".
std::string trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(ws) - b + 1));
}

// REQUIRES: app.cfgMu held.
void applyLocked(Config& cfg, const Body& body) {
  struct TextKey {
    const char* key;
    std::string Config::*field;
  };
  for (auto [key, field] : {TextKey{"billPrinter", &Config::billPrinter}, TextKey{"a4Printer", &Config::a4Printer},
                            TextKey{"labelPrinter", &Config::labelPrinter},
                            TextKey{"backupFolder", &Config::backupFolder}}) {
    if (const json::value* v = body.get(key); v && v->is_string()) cfg.*field = trim(v->get_string());
  }
  struct BoolKey {
    const char* key;
    bool Config::*field;
  };
  for (auto [key, field] : {BoolKey{"noCut", &Config::noCut}, BoolKey{"direct", &Config::direct},
                            BoolKey{"silentPrint", &Config::silentPrint}}) {
    if (const json::value* v = body.get(key); v && v->is_bool()) cfg.*field = v->get_bool();
  }
  double n;
  // Values other than exactly 58 or 80 are ignored, which also rejects fractions. a4Copies below
  // additionally needs a whole number from 1 to 5, so 2.5 or 9 is ignored.
  if (const json::value* v = body.get("billWidth"); v && jsonNumber(*v, n) && (n == 58 || n == 80)) {
    cfg.billWidth = static_cast<int>(n);
  }
  if (const json::value* v = body.get("a4Copies"); v && jsonNumber(*v, n) && n >= 1 && n <= 5 && n == static_cast<int>(n)) {
    cfg.a4Copies = static_cast<int>(n);
  }
  if (const json::value* v = body.get("knownPrinters"); v && v->is_array()) {
    // The list is replaced, not merged: strings are kept in order until 200 are held, and other
    // values are skipped without counting.
    cfg.knownPrinters.clear();
    for (const auto& e : v->get_array()) {
      if (cfg.knownPrinters.size() >= 200) break;
      if (e.is_string()) cfg.knownPrinters.emplace_back(e.get_string());
    }
  }
  // autoStart is accepted and ignored: starting with the system is not
  // offered on this platform.
}

}  // namespace

Status saveConfigLocked(App& app) { return saveConfigFile(app.dataDir + "/config.json", app.cfg); }

Response configRoute(App& app, const Request& req, const Session& who) {
  // The role is checked before the body is read, and a body that fails to parse still gets the
  // current settings back.
  if (roleRank(who.Role) < 3) return errorReply(403, "role", "Only the owner can change this");
  auto body = Body::parse(req.body);
  Config copy;
  {
    std::lock_guard lock(app.cfgMu);
    if (body) {
      applyLocked(app.cfg, *body);
      (void)saveConfigLocked(app);  // a failed write keeps the settings until restart
    }
    copy = app.cfg;
  }
  return jsonReply(json::object{{"config", configToJson(copy)}, {"autoStart", false}});
}

void addConfigRoute(Router& r) { r.add("/api/config", withLogin(configRoute)); }

}  // namespace vantorel
