/*
 * Parses the program's flags against a table of seven options and builds the usage text from the
 * same table. parseCommandLine walks the arguments once, filling a CommandLine. On help it returns
 * exit status 0 with the usage. On any error it returns status 2 with the reason followed by the
 * usage. Otherwise it leaves exitStatus at -1, so the caller goes on.
 */
#include "core/cli.h"

#include <charconv>
#include <functional>

namespace vantorel {
namespace {

struct Option {
  const char* name;
  const char* kind;  // "int", "string" or "" for switches
  const char* help;
};

const Option kOptions[] = {
    {"background", "", "start without a window (used at Windows start-up)"},
    {"counter", "string", "this computer is another counter: open Vantorel from the main computer at this address"},
    {"data", "string", "data folder"},
    {"nowindow", "", "do not open the app window"},
    {"port", "int", "port"},
    {"setup-test", "string", "testing only: run the Setup wizard and record what it would do in this file"},
    {"uninstall", "", "remove the program from this computer"},
};

}  // namespace

std::string usageText() {
  std::string out = "Usage of vantorel:\n";
  for (const auto& o : kOptions) {
    out += "  -";
    out += o.name;
    if (*o.kind) {
      out += ' ';
      out += o.kind;
    }
    // Each option prints as two lines, for example "  -port int", then a tab and "port (default
    // 8770)".
    out += "\n    \t";
    out += o.help;
    if (std::string(o.name) == "port") out += " (default 8770)";
    out += '\n';
  }
  return out;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine r;
  // Returns a copy of r with the error set, ending the parse at the first bad argument.
  auto fail = [&](const std::string& why) {
    r.exitStatus = 2;
    r.output = why + "\n" + usageText();
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // A lone "-" or a word without a dash is refused, so values are never positional.
    if (a.size() < 2 || a[0] != '-') return fail("unexpected argument: " + a);
    a.erase(0, a[1] == '-' ? 2 : 1);
    // After one or two dashes are dropped, a name that is empty or starts with - or = is bad, for
    // example ---port or -=1.
    if (a.empty() || a[0] == '-' || a[0] == '=') return fail("bad flag syntax: " + args[i]);
    std::string name = a, value;
    bool hasValue = false;
    if (auto eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      hasValue = true;
    }
    if (name == "h" || name == "help") {
      r.exitStatus = 0;
      r.output = usageText();
      return r;
    }
    const Option* opt = nullptr;
    for (const auto& o : kOptions) {
      // Names are unique in the table, so at most one option matches.
      if (name == o.name) opt = &o;
    }
    if (!opt) return fail("flag provided but not defined: -" + name);
    std::string kind = opt->kind;
    if (kind.empty()) {
      bool on = true;
      // A switch takes a value only with =, as in -nowindow=false; it never takes the next
      // argument.
      if (hasValue) {
        if (value == "true" || value == "1" || value == "t" || value == "TRUE" || value == "True") on = true;
        else if (value == "false" || value == "0" || value == "f" || value == "FALSE" || value == "False") on = false;
        else return fail("invalid boolean value \"" + value + "\" for -" + name);
      }
      if (name == "nowindow") r.options.nowindow = on;
      if (name == "background") r.options.background = on;
      if (name == "uninstall") r.options.uninstall = on;
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return fail("flag needs an argument: -" + name);
      // Otherwise the next argument is the value, even if it starts with a dash.
      value = args[++i];
    }
    if (kind == "int") {
      int port = 0;
      auto res = std::from_chars(value.data(), value.data() + value.size(), port);
      // The whole value must be digits in the range 1 to 65535, so 80x, 0 and -port= are refused.
      if (res.ec != std::errc() || res.ptr != value.data() + value.size() || port < 1 || port > 65535) {
        return fail("invalid value \"" + value + "\" for flag -" + name);
      }
      // A flag given twice keeps its last value.
      r.options.port = port;
    } else if (name == "data") {
      r.options.data = value;
    } else if (name == "counter") {
      r.options.counter = value;
    } else if (name == "setup-test") {
      r.options.setupTest = value;
    }
  }
  return r;
}

}  // namespace vantorel
