// Receipt rendering speed, run by hand:
//   cmake --build build --target print_bench && build/print_bench [strips]
// Strips per second with the browser warm and the first job with the
// browser cold, each against Chromium printing the same page to PDF from
// its own command line in the same run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/http_server.h"
#include "core/static_files.h"
#include "print/devtools.h"
#include "print/renderer.h"
#include "print/run_command.h"

using namespace vantorel;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string receiptHtml() {
  std::string lines;
  for (int i = 1; i <= 12; ++i) {
    lines += "<tr><td>Item " + std::to_string(i) + " × 2</td><td style='text-align:right'>₹ " +
             std::to_string(i * 20) + ".00</td></tr>";
  }
  return "<!doctype html><html><head><meta charset=utf-8><style>"
         "@font-face{font-family:'Noto Sans Devanagari';src:url('/fonts/noto-sans-devanagari-400.ttf')}"
         "body{font-family:'Noto Sans Devanagari',sans-serif;font-size:13px}.th{width:300px}table{width:100%}"
         "</style></head><body><div class='iv th'><h3>शर्मा किराना स्टोर</h3><p>Bill 24-25/0042</p><table>" +
         lines + "</table><b>TOTAL ₹ 1560.00</b></div></body></html>";
}

// Chromium's own headless PDF print of url, with a fresh profile each time.
double cliPrintSeconds(const std::string& browser, const std::string& url, const std::string& dir, int run) {
  std::string profile = dir + "/cli-profile-" + std::to_string(run);
  std::vector<std::string> argv = {browser,
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile,
                                   "--print-to-pdf=" + dir + "/cli.pdf",
                                   url};
  auto t = Clock::now();
  CommandRun r = runCommand(argv, {}, false, 60000);
  double s = secondsSince(t);
  if (!r.ok()) std::fprintf(stderr, "chromium --print-to-pdf failed: %s\n", r.failure.c_str());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int strips = argc > 1 ? std::atoi(argv[1]) : 40;
  char tmpl[] = "/tmp/vantorel-print-bench-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::string html = receiptHtml();

  auto listener = HttpServer::listen("127.0.0.1", 0);
  if (!listener) return 1;
  auto server = std::move(*listener);
  Renderer* current = nullptr;
  server->serve([&](Request& req) {
    if (req.path.rfind("/render/", 0) == 0) return current->servePage(req);
    if (req.path == "/receipt.html") {
      Response r;
      r.setHeader("Content-Type", "text/html; charset=utf-8");
      r.body = html;
      return r;
    }
    return serveStatic(req);
  });
  std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + "/receipt.html";
  std::string browser = renderBrowserCommand();
  std::printf("browser: %s\n", browser.c_str());

  // Cold: a new profile and no browser running, for both.
  double cold;
  {
    Renderer r(dir + "/cold", server->port());
    current = &r;
    auto t = Clock::now();
    auto png = r.Strip(html, 576);
    cold = secondsSince(t);
    if (!png) {
      std::fprintf(stderr, "strip failed: %s\n", png.status().message().c_str());
      return 1;
    }
    current = nullptr;
  }
  double cliCold = cliPrintSeconds(browser, url, dir, 0);

  // Warm: the same renderer for every strip; the command line has no warm
  // state, so each of its runs starts a browser.
  Renderer r(dir + "/warm", server->port());
  current = &r;
  (void)r.Strip(html, 576);
  auto t = Clock::now();
  for (int i = 0; i < strips; ++i) {
    if (!r.Strip(html, 576)) return 1;
  }
  double warm = secondsSince(t);
  const int cliRuns = 5;
  double cli = 0;
  for (int i = 1; i <= cliRuns; ++i) cli += cliPrintSeconds(browser, url, dir, i);

  std::printf("first job, browser cold:   renderer %.0f ms   chromium --print-to-pdf %.0f ms   ratio %.2f\n",
              cold * 1000, cliCold * 1000, cliCold / cold);
  std::printf("warm, %d strips:           renderer %.1f strips/s (%.0f ms each)   chromium --print-to-pdf %.2f pages/s"
              " (%.0f ms each)   ratio %.1f\n",
              strips, strips / warm, warm * 1000 / strips, cliRuns / cli, cli * 1000 / cliRuns,
              (strips / warm) / (cliRuns / cli));
  r.Close();
  server->stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
