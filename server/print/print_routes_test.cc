// The printing routes on the real program, with a receipt printer stand-in
// on 127.0.0.1 and lpstat and lp stand-ins on a test-only PATH that record
// their arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/test_server.h"
#include "print/test_printer.h"
#include "store/base64.h"

namespace vantorel {
namespace {

using testing::jsonField;
using testing::ShopServer;

// Splits text at newlines and drops the newline characters. A trailing newline adds no empty last
// entry, so an .args file holding ten arguments yields ten lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Builds a /api/print body from role, html and printer. The raw JSON members in more are spliced
// in just before the closing brace, so `"copies":2` becomes one more member of the object.
std::string printBody(const std::string& role, const std::string& html, const std::string& printer,
                      const std::string& more = "") {
  json::object o{{"role", role}, {"html", html}, {"printer", printer}};
  std::string text = toJson(o);
  if (!more.empty()) text.insert(text.size() - 1, "," + more);
  return text;
}

// A thermal receipt whose root has the classes iv and th and is 300 CSS px wide. It ends in a 60
// px block with a 3 px solid bottom rule, so its last rows are inked across the width.
const char* kReceipt =
    "<!doctype html><meta charset=utf-8><div class='iv th' style='width:300px'><b>TOTAL ₹ 90.00</b>"
    "<div style='height:60px;border-bottom:3px solid #000'></div></div>";

// An A4 bill with a 100 px heading and one 25 px table row per line. With 60 lines the rows take
// 1500 px, more than one page's 1047 px of room, so the tests expect two pages; 3 lines fit on
// one.
std::string a4Bill(int lines) {
  std::string rows;
  for (int i = 0; i < lines; ++i) rows += "<tr><td style='height:25px'>Item " + std::to_string(i) + "</td></tr>";
  return "<!doctype html><div class='iv a4'><div style='height:100px'>Tax invoice</div><table><tbody>" + rows +
         "</tbody></table></div>";
}

// One server is shared by the whole suite. The lpstat and lp shell stubs live in a temporary
// directory that leads PATH only while ShopServer is constructed; PATH is restored before setUp.
class PrintRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stubs_ = new testutil::TempDir();
    const std::string& d = stubs_->path();
    // The lpstat stub appends each argument list to lpstat.calls and answers -e, -d, -v and -p
    // with fixed listings. The -e answer carries padding and a blank line, which listPrinters must
    // trim and drop.
    writeScript(d + "/lpstat",
                "echo \"$@\" >> " + d + "/lpstat.calls\n"
                "case \"$1\" in\n"
                "  -e) printf 'Office_A4\\n  Counter_Receipt  \\n\\n' ;;\n"
                "  -d) echo 'system default destination: Office_A4' ;;\n"
                "  -v) printf 'device for Office_A4: ipp://192.168.1.20/ipp/print\\n"
                "device for Counter_Receipt: usb://EPSON/TM-T82\\n' ;;\n"
                "  -p) printf 'printer Office_A4 is idle.  enabled since today\\n"
                "printer Counter_Receipt disabled since today -\\n' ;;\n"
                "esac\n");
    // The lp stub numbers each call by counting the lp-call entries already in the directory. It
    // writes the arguments one per line to lp-callN.args and copies every .png argument beside
    // that file. It saves standard input when one argument is exactly raw, and it exits with
    // status 1 and an lp-style message while lp.fail exists.
    writeScript(d + "/lp",
                "n=$(ls " + d + " | grep -c '^lp-call') \n"
                "out=" + d + "/lp-call$n\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > $out.args\n"
                "for a in \"$@\"; do case \"$a\" in *.png) cp \"$a\" $out-$(basename \"$a\");; esac; done\n"
                "case \" $* \" in *' raw '*) cat > $out.stdin;; esac\n"
                "if [ -e " + d + "/lp.fail ]; then echo 'lp: The printer or class does not exist.' >&2; exit 1; fi\n");
    oldPath_ = std::getenv("PATH");
    ::setenv("PATH", (d + ":" + oldPath_).c_str(), 1);
    shop_ = new ShopServer();
    ::setenv("PATH", oldPath_.c_str(), 1);
    // setUp returns the login token that call() sends with each request.
    token_ = shop_->setUp();
  }
  static void TearDownTestSuite() {
    delete shop_;
    delete stubs_;
  }
  static void writeScript(const std::string& path, const std::string& body) {
    testutil::writeAll(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }
  // Every request made through call() carries the suite's token; EveryRouteNeedsALogin calls shop_
  // directly with an empty token instead.
  static testutil::HttpReply call(const std::string& path, const std::string& body) {
    return shop_->call(path, body, token_);
  }
  // The lp calls recorded so far, each as its argument list.
  static std::vector<std::string> lastLpArgs() {
    std::vector<std::string> calls;
    for (auto& e : std::filesystem::directory_iterator(stubs_->path())) {
      if (e.path().extension() == ".args") calls.push_back(e.path().string());
    }
    // Takes the .args file that sorts last by name and returns its lines; with no file recorded
    // the result is empty.
    std::sort(calls.begin(), calls.end());
    return calls.empty() ? std::vector<std::string>{} : lines(testutil::readAll(calls.back()));
  }
  // Removes every file whose name starts with lp-call, including copied page images and saved
  // input, so the next lp call numbers itself 0.
  static void clearLpCalls() {
    for (auto& e : std::filesystem::directory_iterator(stubs_->path())) {
      if (e.path().filename().string().rfind("lp-call", 0) == 0) std::filesystem::remove(e.path());
    }
  }
  void setConfig(const std::string& body) { ASSERT_EQ(call("/api/config", body).status, 200); }

  // State for the whole suite: it is created in SetUpTestSuite and deleted in TearDownTestSuite.
  static inline testutil::TempDir* stubs_;
  static inline ShopServer* shop_;
  static inline std::string token_, oldPath_;
};

// Called with an empty token, each route answers 401 with error "login" without regard to its "{}"
// body.
TEST_F(PrintRoutes, EveryRouteNeedsALogin) {
  for (const char* path : {"/api/printers", "/api/printers-detail", "/api/printers-scan", "/api/print", "/api/pdf",
                           "/api/rawprint"}) {
    auto r = shop_->call(path, "{}", "");
    EXPECT_EQ(r.status, 401) << path;
    EXPECT_EQ(jsonField(r.body, "error"), "login") << path;
  }
}

// The expected JSON follows the stub listings. Office_A4 is the default, ready, on the network
// through its ipp address, and classed a4. Counter_Receipt is offline because its -p line says
// disabled, classed thermal by its name, and not on the network with a usb address.
TEST_F(PrintRoutes, PrinterListsFromCups) {
  auto names = call("/api/printers", "");
  EXPECT_EQ(names.status, 200);
  EXPECT_EQ(names.body, "{\"printers\":[\"Office_A4\",\"Counter_Receipt\"]}\n");
  auto detail = parseJson(call("/api/printers-detail", "").body);
  ASSERT_TRUE(detail.ok());
  const auto& list = detail->get_object().at("list").get_array();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(toJson(list[0]),
            R"({"name":"Office_A4","port":"ipp://192.168.1.20/ipp/print","driver":"","kind":"a4","status":"ready","default":true,"network":true})");
  EXPECT_EQ(toJson(list[1]),
            R"({"name":"Counter_Receipt","port":"usb://EPSON/TM-T82","driver":"","kind":"thermal","status":"offline","default":false,"network":false})");
  EXPECT_TRUE(detail->get_object().at("at").is_number());
}

// This server is built outside the fixture, so PATH holds no stubs; a failing lpstat yields empty
// lists rather than an error.
TEST(PrintRoutesWithoutCups, EmptyLists) {
  ShopServer shop;  // this machine has no lpstat on its PATH
  std::string t = shop.setUp();
  EXPECT_EQ(shop.call("/api/printers", "", t).body, "{\"printers\":[]}\n");
  EXPECT_EQ(parseJson(shop.call("/api/printers-detail", "", t).body)->get_object().at("list").get_array().size(), 0u);
}

TEST_F(PrintRoutes, ReceiptsReachTheNetworkPrinterAsRaster) {
  testing::PrinterStandIn printer;
  struct Case {
    std::string config;
    std::string body;
    int rowBytes;
    bool cut, drawer;
  };
  // In the first case, 80 mm paper gives 72 bytes per raster row, cutting is on, the printer comes
  // from the body and the drawer is asked for. In the second, 58 mm gives 48 bytes, noCut is on,
  // and the empty printer in the body falls back to the saved billPrinter.
  const Case cases[] = {
      {R"({"billWidth":80,"noCut":false,"billPrinter":""})", printBody("bill", kReceipt, printer.name(), R"("drawer":true)"), 72, true, true},
      {R"({"billWidth":58,"noCut":true,"billPrinter":")" + printer.name() + "\"}", printBody("bill", kReceipt, ""), 48, false, false},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    setConfig(c.config);
    auto r = call("/api/print", c.body);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body, "{\"ok\":true}\n");
    auto jobs = printer.waitJobs(++n);
    ASSERT_EQ(jobs.size(), n);
    auto d = testing::decodeEscpos(jobs.back());
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.rowBytes, c.rowBytes);
    EXPECT_EQ(d.cut, c.cut);
    EXPECT_EQ(d.drawer, c.drawer);
    // The receipt is 300 CSS px wide: its ink reaches about the paper's edge
    // and the blank space below it is not sent.
    int ink = 0;
    for (const auto& row : d.picture.rows) ink += std::count(row.begin(), row.end(), true);
    EXPECT_GT(ink, 1000);
    // The last row comes from the 3 px rule, so more than half its dots must be set. With 72 bytes
    // the row has 576 dots, so more than 288 must be inked.
    EXPECT_TRUE(std::count(d.picture.rows.back().begin(), d.picture.rows.back().end(), true) > c.rowBytes * 4);
  }
  // The server is shared by the suite, so the first case's settings are put back for the tests
  // that follow.
  setConfig(R"({"billWidth":80,"noCut":false,"billPrinter":""})");
}

TEST_F(PrintRoutes, RefusalsAndFailures) {
  // closedPort is a free port with nothing listening on it, so a print to it on loopback finds no
  // printer and answers 502.
  int closedPort = testutil::freePort();
  struct Case {
    std::string path, body;
    int status;
    const char* error;
    std::string message;
  };
  // Html without an .iv.th root gives the render error. An ip: address for the a4 role, and a
  // public address for bills or raw data, are refused with 400 before anything is sent.
  const Case cases[] = {
      {"/api/print", "not json", 400, "bad", "Nothing to print"},
      {"/api/print", printBody("bill", "", "ip:127.0.0.1"), 400, "bad", "Nothing to print"},
      {"/api/print", printBody("label", kReceipt, "Zebra"), 400, "bad", "bad role"},
      {"/api/print", printBody("", kReceipt, "Zebra"), 400, "bad", "bad role"},
      {"/api/print", printBody("bill", kReceipt, ""), 400, "noprinter", "Choose the bills printer in Settings → Printers"},
      {"/api/print", printBody("a4", kReceipt, ""), 400, "noprinter", "Choose the A4 printer in Settings → Printers"},
      {"/api/print", printBody("a4", a4Bill(3), "ip:192.168.1.30"), 400, "bad",
       "Add this network printer in Windows first (Settings → Printers & scanners), then choose it here for A4"},
      {"/api/print", printBody("bill", kReceipt, "ip:8.8.8.8:9100"), 400, "bad",
       "The printer address 8.8.8.8:9100 is not on the shop's network: use the printer's local address, such as 192.168.1.50"},
      {"/api/print", printBody("bill", kReceipt, "ip:127.0.0.1:" + std::to_string(closedPort)), 502, "print",
       "Printer offline · printer 127.0.0.1:" + std::to_string(closedPort) +
           " is not answering — is it switched on and on the same network?"},
      {"/api/print", printBody("bill", "<p>no receipt</p>", "ip:127.0.0.1"), 500, "render", "nothing to print"},
      {"/api/pdf", R"({"html":"","name":"x.pdf"})", 400, "bad", "Nothing to save"},
      {"/api/rawprint", R"({"printer":"","data":"AAA="})", 400, "bad", "Choose a printer"},
      {"/api/rawprint", R"({"printer":"Counter_Receipt","data":"not base64!"})", 400, "bad", "bad data"},
      {"/api/rawprint", R"({"printer":"ip:1.2.3.4","data":"AAA="})", 400, "bad",
       "The printer address 1.2.3.4 is not on the shop's network: use the printer's local address, such as 192.168.1.50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = call(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(jsonField(r.body, "error"), c.error);
    EXPECT_EQ(jsonField(r.body, "message"), c.message);
  }
}

// An A4 print reaches lp as separate arguments, so a queue name containing a semicolon arrives
// intact as the second argument.
TEST_F(PrintRoutes, A4PagesGoToLpWithAnArgumentList) {
  clearLpCalls();
  // A queue name that a shell would run as two commands is one argument.
  const std::string queue = "x; rm -rf ~";
  struct Case {
    std::string extra;  // more keys of the body
    const char* config;
    const char* copies;
  };
  // Per the expected arguments, a body value of 9 copies becomes 5, 0 falls back to the saved
  // a4Copies of 3, and 2 is kept as given.
  const Case cases[] = {{R"("copies":9)", R"({"a4Copies":2})", "5"},
                        {R"("copies":0)", R"({"a4Copies":3})", "3"},
                        {R"("copies":2)", R"({"a4Copies":3})", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    setConfig(c.config);
    // Clearing before each call makes that call lp-call0, which is the name the image check below
    // reads.
    clearLpCalls();
    auto r = call("/api/print", printBody("a4", a4Bill(60), queue, c.extra));
    ASSERT_EQ(r.status, 200) << r.body;
    auto args = lastLpArgs();
    // There are ten arguments: eight options, then one image per page. The 60-line bill gives
    // page001.png and page002.png, in a directory whose name starts with vantorel-print.
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 8),
              (std::vector<std::string>{"-d", queue, "-n", c.copies, "-o", "media=A4", "-o", "fit-to-page"}));
    EXPECT_EQ(std::filesystem::path(args[8]).filename(), "page001.png");
    EXPECT_EQ(std::filesystem::path(args[9]).filename(), "page002.png");
    EXPECT_EQ(std::filesystem::path(args[8]).parent_path().filename().string().rfind("vantorel-print", 0), 0u);
    // The page images were there for lp and are gone afterwards.
    EXPECT_EQ(testing::pngSize(testutil::readAll(stubs_->path() + "/lp-call0-page001.png")).first, 1652);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(args[8]).parent_path()));
  }

  // While lp.fail exists the stub exits 1. The route then answers 502, and its message holds
  // "Printer offline · ", the exit status and lp's error text.
  testutil::writeAll(stubs_->path() + "/lp.fail", "");
  auto r = call("/api/print", printBody("a4", a4Bill(3), "Office_A4"));
  std::filesystem::remove(stubs_->path() + "/lp.fail");
  EXPECT_EQ(r.status, 502);
  EXPECT_EQ(jsonField(r.body, "message"), "Printer offline · exit status 1 lp: The printer or class does not exist.");
}

TEST_F(PrintRoutes, RawBytesToAQueueOrANetworkPrinter) {
  clearLpCalls();
  std::string pulse("\x1b\x70\x00\x19\xfa", 5);
  auto r = call("/api/rawprint", R"({"printer":"Counter_Receipt","data":")" + base64Encode(pulse) + "\"}");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(lastLpArgs(), (std::vector<std::string>{"-d", "Counter_Receipt", "-o", "raw"}));
  EXPECT_EQ(testutil::readAll(stubs_->path() + "/lp-call0.stdin"), pulse);

  testing::PrinterStandIn printer;
  r = call("/api/rawprint", R"({"printer":")" + printer.name() + R"(","data":")" + base64Encode(pulse) + "\"}");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(printer.waitJobs(1), std::vector<std::string>{pulse});

  // A failing lp for raw data answers 500 with error "print" and only the exit status as the
  // message, unlike the 502 of the A4 path.
  testutil::writeAll(stubs_->path() + "/lp.fail", "");
  r = call("/api/rawprint", R"({"printer":"Gone","data":"AAA="})");
  std::filesystem::remove(stubs_->path() + "/lp.fail");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(jsonField(r.body, "error"), "print");
  EXPECT_EQ(jsonField(r.body, "message"), "exit status 1");
}

// The reply is the PDF bytes with a matching Content-Length and no Content-Disposition; the
// 60-line bill again paginates to two pages.
TEST_F(PrintRoutes, PdfDownload) {
  auto r = call("/api/pdf", toJson(json::object{{"html", a4Bill(60)}, {"name", "bill.pdf"}}));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.headers["content-type"], "application/pdf");
  EXPECT_EQ(r.headers["content-length"], std::to_string(r.body.size()));
  EXPECT_EQ(r.headers.count("content-disposition"), 0u);
  EXPECT_EQ(testing::pdfPageCount(r.body), 2);
}

// The id is in no store. Both with the default headers and with a foreign Host header, the reply
// is the same plain-text 404 body that PageStore::serve gives to callers that are not local.
TEST_F(PrintRoutes, RenderPagesAreNotServedToOthers) {
  for (const auto& headers : std::vector<std::map<std::string, std::string>>{{}, {{"Host", "shop.example.com"}}}) {
    auto r = testutil::http(shop_->port, "GET", "/render/0123456789abcdef0123456789abcdef", "", headers);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "404 page not found\n");
  }
}

}  // namespace
}  // namespace vantorel
