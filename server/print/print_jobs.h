// Sending print jobs: raw bytes to a receipt printer on the network or to a
// CUPS queue, and A4 page images to a CUPS queue through lp. Printer names
// and file names reach lp as separate arguments, never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/status.h"

namespace vantorel {

// A printer named "ip:" + address[:port].
bool isIpPrinter(std::string_view printer);
// The address and port of an "ip:" printer (port 9100 when none is given).
// Only numeric IPv4 addresses on this computer or a private network (10/8,
// 172.16/12, 192.168/16) are accepted, so that a print job cannot make this
// computer send bytes to any other host.
struct PrinterAddress {
  std::string ip;
  int port = 9100;
  std::string text() const { return ip + ":" + std::to_string(port); }
};
Result<PrinterAddress> ipPrinterAddress(std::string_view printer);

// Bytes to a receipt printer: over TCP for "ip:" names (4 s to connect,
// 30 s to write), else through the print queue.
Status sendRaw(const std::string& printer, std::string_view bytes);
// Page images to a CUPS queue: lp -d printer -n copies -o media=A4
// -o fit-to-page page001.png …, from a private temporary folder.
Status printPages(const std::string& printer, const std::vector<std::string>& images, int copies);
// Bytes to a CUPS queue unchanged: lp -d printer -o raw, bytes on stdin.
Status rawPrint(const std::string& printer, std::string_view bytes);

}  // namespace vantorel
