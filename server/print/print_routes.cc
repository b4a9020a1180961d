/*
 * Registers the HTTP endpoints for printer lists, network scans, printing, PDFs and rendered
 * pages, and turns lower-level results into JSON replies and status codes. Print requests are
 * dispatched by role. A4 jobs render the HTML to page images and pass them to lp. Bill jobs render
 * a strip at the receipt width, convert it to ESC/POS and send it raw. Render failures answer 500,
 * printer failures 502, and bad input or addresses 400.
 */
#include "print/print_routes.h"

#include <chrono>

#include "core/access.h"
#include "print/escpos.h"
#include "print/net_scan.h"
#include "print/print_jobs.h"
#include "print/printers.h"
#include "print/renderer.h"
#include "store/base64.h"

namespace vantorel {
namespace {

// The connection wait for each address probed during a network scan.
constexpr int kScanTimeoutMs = 400;
// The upper limit on A4 copies in one request.
constexpr int kMaxCopies = 5;

Response renderError(const Status& s) { return errorReply(500, "render", s.message()); }
Response offline(const Status& s) { return errorReply(502, "print", "Printer offline · " + s.message()); }

Renderer* rendererOf(App& app) { return app.render.get(); }
Response noRenderer() { return errorReply(500, "render", "The page renderer is not running. Restart Vantorel and try again."); }

Response printersRoute(App&, const Request&, const Session&) {
  json::array names;
  for (auto& n : listPrinters()) names.emplace_back(n);
  return jsonReply(json::object{{"printers", std::move(names)}});
}

Response printersDetailRoute(App&, const Request&, const Session&) {
  json::array list;
  for (const auto& p : detectPrinters()) list.emplace_back(printerToJson(p));
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  // "at" is the detection time in milliseconds since the Unix epoch.
  return jsonReply(json::object{{"list", std::move(list)}, {"at", now.count()}});
}

Response printersScanRoute(App&, const Request&, const Session&) {
  json::array found;
  for (auto& a : scanNetwork(kScanTimeoutMs)) found.emplace_back(a);
  return jsonReply(json::object{{"found", std::move(found)}});
}

Response printA4(App& app, const Body& body, const Config& cfg, const std::string& html) {
  std::string printer = body.str("printer");
  // A printer named in the request wins; otherwise the configured A4 printer is used.
  if (printer.empty()) printer = cfg.a4Printer;
  if (printer.empty()) return errorReply(400, "noprinter", "Choose the A4 printer in Settings → Printers");
  // A4 pages go through lp, which needs a queue name, so "ip:" printers are refused here.
  if (isIpPrinter(printer)) {
    return errorReply(400, "bad",
                      "Add this network printer in Windows first (Settings → Printers & scanners), then choose it "
                      "here for A4");
  }
  Renderer* render = rendererOf(app);
  if (!render) return noRenderer();
  auto pages = render->Pages(html);
  if (!pages) return renderError(pages.status());
  double copies = 0;
  // A missing or non-numeric copies value leaves 0, which falls back to the configured count.
  if (const json::value* c = body.get("copies")) jsonNumber(*c, copies);
  if (copies < 1) copies = cfg.a4Copies;
  // The count is clamped to 1–5 and truncated: 2.9 gives 2, 7 gives 5, and a configured 0 still
  // gives 1.
  int n = copies < 1 ? 1 : copies > kMaxCopies ? kMaxCopies : static_cast<int>(copies);
  if (Status s = printPages(printer, *pages, n); !s) return offline(s);
  return jsonReply(json::object{{"ok", true}});
}

Response printBill(App& app, const Body& body, const Config& cfg, const std::string& html) {
  std::string printer = body.str("printer");
  if (printer.empty()) printer = cfg.billPrinter;
  if (printer.empty()) return errorReply(400, "noprinter", "Choose the bills printer in Settings → Printers");
  if (isIpPrinter(printer)) {
    // An "ip:" address is checked before rendering, so a bad address answers 400 without any
    // render work.
    if (auto addr = ipPrinterAddress(printer); !addr) return errorReply(400, "bad", addr.status().message());
  }
  // 58 mm paper uses 384 dots; every other width setting uses 576.
  int dots = cfg.billWidth == 58 ? 384 : 576;
  Renderer* render = rendererOf(app);
  if (!render) return noRenderer();
  auto png = render->Strip(html, dots);
  if (!png) return renderError(png.status());
  const json::value* drawer = body.get("drawer");
  // The drawer opens only for a JSON true; a string "true" or the number 1 does not. Cutting
  // follows the noCut setting.
  auto bytes = escposImage(*png, dots, !cfg.noCut, drawer && drawer->is_bool() && drawer->get_bool());
  if (!bytes) return renderError(bytes.status());
  if (Status s = sendRaw(printer, *bytes); !s) {
    // Errors of kind "bad" from sendRaw (address errors) answer 400; any other failure reports the
    // printer offline with 502.
    if (s.kind() == "bad") return errorReply(400, "bad", s.message());
    return offline(s);
  }
  return jsonReply(json::object{{"ok", true}});
}

Response printRoute(App& app, const Request& req, const Session&) {
  auto body = Body::parse(req.body);
  if (!body || body->str("html").empty()) return errorReply(400, "bad", "Nothing to print");
  // One copy of the settings serves the whole request.
  Config cfg = app.configCopy();
  std::string role = body->str("role");
  if (role == "a4") return printA4(app, *body, cfg, body->str("html"));
  if (role == "bill") return printBill(app, *body, cfg, body->str("html"));
  // Any other role, including a missing one, answers 400.
  return errorReply(400, "bad", "bad role");
}

Response pdfRoute(App& app, const Request& req, const Session&) {
  auto body = Body::parse(req.body);
  if (!body || body->str("html").empty()) return errorReply(400, "bad", "Nothing to save");
  Renderer* render = rendererOf(app);
  if (!render) return noRenderer();
  auto pdf = render->PDF(body->str("html"));
  if (!pdf) return renderError(pdf.status());
  Response r;
  r.setHeader("Content-Type", "application/pdf");
  r.setHeader("Content-Length", std::to_string(pdf->size()));
  r.body = std::move(*pdf);
  return r;
}

Response rawPrintRoute(App&, const Request& req, const Session&) {
  auto body = Body::parse(req.body);
  if (!body || body->str("printer").empty()) return errorReply(400, "bad", "Choose a printer");
  auto data = base64Decode(body->str("data"));
  if (!data) return errorReply(400, "bad", "bad data");
  if (Status s = rawPrint(body->str("printer"), *data); !s) {
    // Errors of kind "bad" from rawPrint answer 400 "bad"; any other failure answers 500 "print".
    return errorReply(s.kind() == "bad" ? 400 : 500, s.kind() == "bad" ? "bad" : "print", s.message());
  }
  return jsonReply(json::object{{"ok", true}});
}

Response renderPageRoute(App& app, const Request& req) {
  Renderer* render = rendererOf(app);
  if (!render) return PageStore().serve(req);  // answers 404
  return render->servePage(req);
}

}  // namespace

void addPrintRoutes(Router& r) {
  // Each /api route runs its handler through withLogin, which supplies the Session argument.
  r.add("/api/printers", withLogin(printersRoute));
  r.add("/api/printers-detail", withLogin(printersDetailRoute));
  r.add("/api/printers-scan", withLogin(printersScanRoute));
  r.add("/api/print", withLogin(printRoute));
  r.add("/api/pdf", withLogin(pdfRoute));
  r.add("/api/rawprint", withLogin(rawPrintRoute));
  // The /render/ prefix is added without withLogin and hands each request straight to
  // renderPageRoute.
  r.addPrefix("/render/", renderPageRoute);
}

}  // namespace vantorel
