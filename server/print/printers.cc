/*
 * Reads the CUPS queues through lpstat and turns them into PrinterInfo records. listPrinters takes
 * only the names from lpstat -e. detectPrinters runs lpstat -d, -v and -p and hands the three
 * texts to printersFromListings. That function maps queue names to device addresses, marks the
 * default and the disabled queues, and calls classifyPrinter on each one. classifyPrinter sets
 * kind by matching the name and driver against case-insensitive patterns in a fixed order, and
 * sets network from the device address.
 */
#include "print/printers.h"

#include <map>
#include <regex>
#include <sstream>

#include "print/run_command.h"
#include "print/text.h"

namespace vantorel {
namespace {

const auto kIcase = std::regex::ECMAScript | std::regex::icase;

// This pattern is tried first, so a name that matches both it and the receipt pattern is classed
// pdf, as with Office_Fax_Receipt.
const std::regex& pdfPattern() {
  static const std::regex r(R"((pdf|xps|onenote|fax|send to|writer))", kIcase);
  return r;
}
const std::regex& labelPattern() {
  static const std::regex r(
      R"((label|tsc|zebra|zd\d|gk4|gc4|tlp|ttp|te2\d\d|te3\d\d|da2\d\d|argox|godex|honeywell pc|xp-?(3|4)\d\dB|brother ql|dymo))",
      kIcase);
  return r;
}
const std::regex& thermalPattern() {
  static const std::regex r(
      R"((pos[-\s]?\d|thermal|receipt|tm-?[tmu]\d|\btm\b|rp[\s-]?3\d|rp[\s-]?45|xp-?\d|80\s?mm|58\s?mm|epson tm|tvs (rp|tp)|sewoo|bixolon|citizen ct|star tsp|rongta|gprinter|everycom|hoin|pegasus|posiflex|retsol|wep tm|atpos))",
      kIcase);
  return r;
}
const std::regex& networkAddress() {
  static const std::regex r(R"((^|[_:/])(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}))", kIcase);
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A failed run gives empty text, which printersFromListings treats as a listing with no entries.
std::string lpstat(const char* flag) {
  CommandRun r = runCommand({"lpstat", flag}, {}, false, 15000);
  return r.ok() ? r.output : "";
}

}  // namespace

json::object printerToJson(const PrinterInfo& p) {
  return json::object{{"name", p.name},     {"port", p.port},       {"driver", p.driver},   {"kind", p.kind},
                      {"status", p.status}, {"default", p.isDefault}, {"network", p.network}};
}

std::vector<std::string> listPrinters() {
  CommandRun r = runCommand({"lpstat", "-e"}, {}, false, 15000);
  std::vector<std::string> names;
  if (!r.ok()) return names;
  for (const auto& line : lines(r.output)) {
    std::string t = trimSpace(line);
    if (!t.empty()) names.push_back(t);
  }
  return names;
}

std::vector<PrinterInfo> detectPrinters() {
  return printersFromListings(lpstat("-d"), lpstat("-v"), lpstat("-p"));
}

std::vector<PrinterInfo> printersFromListings(const std::string& defaultOut, const std::string& devicesOut,
                                              const std::string& printersOut) {
  std::string def;
  // The default name is whatever follows the last colon, trimmed. "no system default destination"
  // has no colon, so def stays empty and no queue is marked default.
  if (size_t c = defaultOut.rfind(':'); c != std::string::npos) def = trimSpace(defaultOut.substr(c + 1));

  std::map<std::string, std::string> devices;
  for (const auto& line : lines(devicesOut)) {
    const std::string prefix = "device for ";
    if (line.rfind(prefix, 0) != 0) continue;
    std::string rest = line.substr(prefix.size());
    size_t sep = rest.find(": ");
    // The line splits at the first ": ", so "device for x: y: z" maps x to "y: z". A line with
    // nothing before the separator is skipped.
    if (sep == std::string::npos || sep == 0) continue;
    devices[rest.substr(0, sep)] = trimSpace(rest.substr(sep + 2));
  }

  std::vector<PrinterInfo> list;
  for (const auto& line : lines(printersOut)) {
    if (line.rfind("printer ", 0) != 0) continue;
    std::istringstream fields(line);
    std::string first, name;
    // The second word is the queue name. A bare "printer" line has no second word and is skipped;
    // indented continuation lines already fail the prefix test above.
    if (!(fields >> first >> name)) continue;
    PrinterInfo p;
    p.name = name;
    if (auto it = devices.find(name); it != devices.end()) p.port = it->second;
    // The word disabled anywhere on the line makes the queue offline.
    p.status = line.find("disabled") != std::string::npos ? "offline" : "ready";
    p.isDefault = !def.empty() && name == def;
    classifyPrinter(p);
    list.push_back(std::move(p));
  }
  return list;
}

void classifyPrinter(PrinterInfo& p) {
  std::string s = p.name + " " + p.driver;
  if (std::regex_search(s, pdfPattern())) {
    p.kind = "pdf";
  } else if (std::regex_search(s, labelPattern())) {
    p.kind = "label";
  } else if (std::regex_search(s, thermalPattern())) {
    p.kind = "thermal";
  } else if (!p.name.empty() || !trimSpace(p.driver).empty()) {
    p.kind = "a4";
  } else {
    p.kind = "other";
  }
  std::string lower = toLowerAscii(p.port);
  if (std::regex_search(p.port, networkAddress())) p.network = true;
  for (const char* scheme : {"http", "wsd", "ipp", "socket"}) {
    if (lower.rfind(scheme, 0) == 0) p.network = true;
  }
}

}  // namespace vantorel
