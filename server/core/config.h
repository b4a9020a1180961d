// Config: this computer's own settings (printers, backup folder, silent
// printing), kept in config.json in the data folder.
#pragma once

#include <string>
#include <vector>

#include "store/json.h"
#include "store/status.h"

namespace vantorel {

struct Config {
  bool silentPrint = false;
  std::string backupFolder;
  std::string billPrinter;
  std::string a4Printer;
  std::string labelPrinter;
  int billWidth = 0;  // 58 or 80; 0 = not chosen
  int a4Copies = 0;   // 1 to 5; 0 = not chosen
  bool noCut = false;
  bool direct = false;
  std::vector<std::string> knownPrinters;  // at most 200
};

// A missing file, or one that is not valid JSON, gives the zero values.
Config loadConfig(const std::string& path);
json::object configToJson(const Config& c);
// Written whole with one-space indentation, keys in the order above.
Status saveConfigFile(const std::string& path, const Config& c);

}  // namespace vantorel
