/*
 * Delivers print jobs either straight to a network receipt printer over TCP or to a CUPS queue
 * through the lp command. "ip:" printer names are parsed and limited to loopback and private
 * addresses before any connection is made. sendRaw and rawPrint each hand the other the kind of
 * name they do not handle, so either can take any printer name. Page images are written to a fresh
 * temporary folder, passed to lp by path, and the folder is deleted however printPages returns.
 */
#include "print/print_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "print/net_scan.h"
#include "print/run_command.h"
#include "print/tcp.h"
#include "print/text.h"

namespace vantorel {
namespace {

constexpr int kConnectMs = 4000;
constexpr int kWriteMs = 30000;

Status printError(std::string message) { return Status::error("print", std::move(message)); }

// Writes a file readable by this user only.
Status writePrivateFile(const std::string& path, std::string_view data) {
  // Mode 0600 keeps the pages readable by this user only, and O_TRUNC overwrites any file already
  // at the path.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return printError("could not write " + path);
  // write may accept fewer bytes than asked, so the loop resumes after what was written. A result
  // of zero or an error ends with a failure.
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n <= 0) {
      ::close(fd);
      return printError("could not write " + path);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  // A failing close is reported as well, since the data may not have reached the file.
  if (::close(fd) != 0) return printError("could not write " + path);
  return {};
}

// Removes the folder and everything in it when it goes out of scope.
struct TempFolder {
  std::string path;
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing, and an empty path removes
    // nothing.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

bool isIpPrinter(std::string_view printer) { return printer.substr(0, 3) == "ip:"; }

Result<PrinterAddress> ipPrinterAddress(std::string_view printer) {
  // The caller must have checked the "ip:" prefix; a view shorter than three characters makes
  // substr throw.
  std::string_view rest = printer.substr(3);
  PrinterAddress a;
  std::string_view host = rest;
  if (size_t colon = rest.find(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    std::string_view p = rest.substr(colon + 1);
    int port = 0;
    bool ok = !p.empty() && p.size() <= 5;
    for (char c : p) {
      if (c < '0' || c > '9') ok = false;
      else port = port * 10 + (c - '0');
    }
    if (!ok || port < 1 || port > 65535) {
      return Status::error("bad", "The printer address " + std::string(rest) + " has no valid port number");
    }
    a.port = port;
  }
  uint32_t ip;
  if (!parseIPv4(host, ip) || !isPrinterNetworkAddress(ip)) {
    return Status::error("bad", "The printer address " + std::string(rest) +
                                    " is not on the shop's network: use the printer's local address, such as "
                                    "192.168.1.50");
  }
  // ip is rebuilt by formatIPv4 from the parsed number rather than copied from the input text.
  a.ip = formatIPv4(ip);
  return a;
}

Status sendRaw(const std::string& printer, std::string_view bytes) {
  // Queue names go to rawPrint, and rawPrint sends "ip:" names back here, so each call passes
  // through at most once.
  if (!isIpPrinter(printer)) return rawPrint(printer, bytes);
  auto addr = ipPrinterAddress(printer);
  if (!addr) return addr.status();
  auto sock = TcpSocket::connect(addr->ip, addr->port, kConnectMs);
  if (!sock) {
    return printError("printer " + addr->text() +
                      " is not answering — is it switched on and on the same network?");
  }
  // The deadline is a single point in time, 30 s from now, passed for the whole write.
  Status w = sock->writeAll(bytes, Clock::now() + std::chrono::milliseconds(kWriteMs));
  if (!w) return printError(w.message());
  return {};
}

Status printPages(const std::string& printer, const std::vector<std::string>& images, int copies) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the XXXXXX in place and creates
  // the folder with owner-only access.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantorel-printXXXXXX";
  if (!::mkdtemp(pattern.data())) return printError("could not make a temporary folder for printing");
  // The folder is claimed right after mkdtemp, so every later return, including a failed page
  // write, removes it.
  TempFolder folder{pattern};
  std::vector<std::string> argv = {"lp",      "-d", printer, "-n", std::to_string(copies), "-o", "media=A4",
                                   "-o",      "fit-to-page"};
  for (size_t i = 0; i < images.size(); ++i) {
    char name[32];
    // The first page becomes page001.png, the second page002.png, and so on.
    std::snprintf(name, sizeof name, "/page%03zu.png", i + 1);
    std::string path = folder.path + name;
    if (Status s = writePrivateFile(path, images[i]); !s) return s;
    argv.push_back(path);
  }
  // Each page path is its own argument after the options, so the pages are listed in image order.
  CommandRun run = runCommand(argv, {}, true);
  // lp's trimmed output is appended to the failure text.
  if (!run.ok()) return printError(run.failure + " " + trimSpace(run.output));
  return {};
}

Status rawPrint(const std::string& printer, std::string_view bytes) {
  // A network receipt printer is reached directly here too, so that the
  // cash drawer pulse works on it.
  if (isIpPrinter(printer)) return sendRaw(printer, bytes);
  // The bytes go in as the command's input; no temporary file is written.
  CommandRun run = runCommand({"lp", "-d", printer, "-o", "raw"}, bytes, false);
  if (!run.ok()) return printError(run.failure);
  return {};
}

}  // namespace vantorel
