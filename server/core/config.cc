/*
 * Reads and writes this computer's settings as one JSON object. loadConfig starts from a default
 * Config and copies in each key only when it has the expected JSON type, so a missing file, bad
 * JSON or a wrongly typed key leaves that field at its default. configToJson builds the object in
 * a fixed key order. saveConfigFile passes that object through indentJson and writes the text over
 * the file with a single write call. An empty printer list is written as null, and loadConfig
 * reads that back as an empty list.
 */
#include "core/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/oplog.h"

namespace vantorel {
namespace {

// Each reader leaves out untouched when the key is missing or has another type, so the caller's
// default survives.
void readText(const json::object& o, const char* key, std::string& out) {
  if (auto* v = o.if_contains(key); v && v->is_string()) out = std::string(v->get_string());
}
void readBool(const json::object& o, const char* key, bool& out) {
  if (auto* v = o.if_contains(key); v && v->is_bool()) out = v->get_bool();
}
void readInt(const json::object& o, const char* key, int& out) {
  double d;
  // Numbers at or beyond plus or minus one billion are ignored, so the cast to int cannot
  // overflow; fractions are truncated, so 80.7 gives 80.
  if (auto* v = o.if_contains(key); v && jsonNumber(*v, d) && d > -1e9 && d < 1e9) {
    out = static_cast<int>(d);
  }
}

// Children are indented depth+1 spaces and the closing bracket depth spaces. For example {"a":[1]}
// becomes a brace, then one space and "a": [, then two spaces and 1, then one space and ], then }.
// Empty containers and scalars go to appendJson on one line.
void indentJson(std::string& out, const json::value& v, int depth) {
  std::string pad(depth + 1, ' ');
  if (v.is_object() && !v.get_object().empty()) {
    out += "{\n";
    bool first = true;
    for (const auto& kv : v.get_object()) {
      if (!first) out += ",\n";
      first = false;
      out += pad;
      appendJsonString(out, kv.key());
      out += ": ";
      indentJson(out, kv.value(), depth + 1);
    }
    out += "\n" + std::string(depth, ' ') + "}";
  } else if (v.is_array() && !v.get_array().empty()) {
    out += "[\n";
    bool first = true;
    for (const auto& e : v.get_array()) {
      if (!first) out += ",\n";
      first = false;
      out += pad;
      indentJson(out, e, depth + 1);
    }
    out += "\n" + std::string(depth, ' ') + "]";
  } else {
    appendJson(out, v);
  }
}

}  // namespace

Config loadConfig(const std::string& path) {
  Config c;
  auto text = readFile(path);
  if (!text) return c;
  auto v = parseJson(*text);
  if (!v || !v->is_object()) return c;
  const auto& o = v->get_object();
  readBool(o, "silentPrint", c.silentPrint);
  readText(o, "backupFolder", c.backupFolder);
  readText(o, "billPrinter", c.billPrinter);
  readText(o, "a4Printer", c.a4Printer);
  readText(o, "labelPrinter", c.labelPrinter);
  readInt(o, "billWidth", c.billWidth);
  readInt(o, "a4Copies", c.a4Copies);
  readBool(o, "noCut", c.noCut);
  readBool(o, "direct", c.direct);
  if (auto* v2 = o.if_contains("knownPrinters"); v2 && v2->is_array()) {
    for (const auto& e : v2->get_array()) {
      // Strings are taken in order until 200 are held, and entries that are not strings are
      // skipped without counting toward the cap.
      if (e.is_string() && c.knownPrinters.size() < 200) c.knownPrinters.emplace_back(e.get_string());
    }
  }
  return c;
}

json::object configToJson(const Config& c) {
  json::array known;
  for (const auto& p : c.knownPrinters) known.emplace_back(p);
  json::object o;
  o["silentPrint"] = c.silentPrint;
  o["backupFolder"] = c.backupFolder;
  o["billPrinter"] = c.billPrinter;
  o["a4Printer"] = c.a4Printer;
  o["labelPrinter"] = c.labelPrinter;
  o["billWidth"] = c.billWidth;
  o["a4Copies"] = c.a4Copies;
  o["noCut"] = c.noCut;
  o["direct"] = c.direct;
  if (c.knownPrinters.empty()) o["knownPrinters"] = nullptr;
  else o["knownPrinters"] = std::move(known);
  return o;
}

Status saveConfigFile(const std::string& path, const Config& c) {
  std::string text;
  indentJson(text, configToJson(c), 0);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Status::error("disk", "cannot write " + path + ": " + std::strerror(errno));
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) return Status::error("disk", "cannot write " + path);
  return Status();
}

}  // namespace vantorel
