// Printer discovery: the computer's CUPS print queues, read from lpstat.
#pragma once

#include <string>
#include <vector>

#include "store/json.h"

namespace vantorel {

struct PrinterInfo {
  std::string name;
  std::string port;    // the device address CUPS reports; may be empty
  std::string driver;  // empty from CUPS
  std::string kind;    // "thermal", "label", "a4", "pdf" or "other"
  std::string status;  // "ready" or "offline"
  bool isDefault = false;
  bool network = false;
};

json::object printerToJson(const PrinterInfo& p);

// Queue names from `lpstat -e`; empty when the command fails.
std::vector<std::string> listPrinters();
// Every queue from `lpstat -d`, `-v` and `-p`, classified.
std::vector<PrinterInfo> detectPrinters();
// The same from the three listings' texts (a failed command: empty text).
std::vector<PrinterInfo> printersFromListings(const std::string& defaultOut, const std::string& devicesOut,
                                              const std::string& printersOut);
// Fills kind from the name and driver, and sets network when the device
// address points into the network.
void classifyPrinter(PrinterInfo& p);

}  // namespace vantorel
