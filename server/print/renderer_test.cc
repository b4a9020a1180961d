// The renderer with the real headless browser, served by this program's own
// HTTP server code on a loopback port.
#include "print/renderer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "core/http_server.h"
#include "core/static_files.h"
#include "print/escpos.h"
#include "print/test_printer.h"
#include "test_util.h"

namespace vantorel {
namespace {

using testing::pngSize;

// Pages posted by the client carry the fonts the program serves itself.
const char* kFonts =
    "@font-face{font-family:'Noto Sans Devanagari';src:url('/fonts/noto-sans-devanagari-400.ttf')}"
    "@font-face{font-family:'Noto Sans Gujarati';src:url('/fonts/noto-sans-gujarati-400.ttf')}"
    "body{font-family:'Noto Sans Devanagari','Noto Sans Gujarati',sans-serif}";

// Puts inner in a 340 px element with classes iv and th, after a bar outside it and before extra.
// Strip crops to the receipt element only.
std::string receipt(const std::string& inner, const std::string& extra = "") {
  return std::string("<!doctype html><html><head><meta charset=utf-8><style>") + kFonts +
         ".th{width:340px;font-size:14px}</style></head><body><div class=bar>Print</div><div class='iv th'>" +
         inner + "</div>" + extra + "</body></html>";
}

// An A4 bill of n item rows of 25 px under a 100 px head.
std::string a4Bill(int n, const std::string& rowExtra = "") {
  std::string rows;
  for (int i = 1; i <= n; ++i) {
    rows += "<tr><td>" + std::to_string(i) + "</td><td>Item " + std::to_string(i) + "</td><td>₹ " +
            std::to_string(i * 10) + ".00</td></tr>";
    // rowExtra goes right after item 2, so an added row lands inside the table body, between
    // ordinary rows.
    if (i == 2) rows += rowExtra;
  }
  // Sixty rows make 100 + 60 × 25 = 1600 px. That is more than one page's 1123 − 2 × 38 = 1047 px,
  // yet fits in two.
  return std::string("<!doctype html><html><head><meta charset=utf-8><style>") +
         "td{height:25px;padding:0;border:0}table{border-collapse:collapse}.head{height:100px}"
         "</style></head><body><div class='iv a4'><div class=head>Tax invoice</div><table><thead><tr><th>#</th>"
         "<th>Item</th><th>Amount</th></tr></thead><tbody>" +
         rows + "</tbody></table><div>Total</div></div></body></html>";
}

// The same without a table head and with the browser's default table style.
std::string plainBill(int lines) {
  std::string rows;
  // Without a thead, the paginate script has no head row to repeat on each page.
  for (int i = 0; i < lines; ++i) rows += "<tr><td style='height:25px'>Item " + std::to_string(i) + "</td></tr>";
  return "<!doctype html><div class='iv a4'><div style='height:100px'>Tax invoice</div><table><tbody>" + rows +
         "</tbody></table></div>";
}

// One server, one Renderer and one browser are shared by the whole suite. Each test meets a
// browser that earlier tests may have started, killed or frozen.
class RendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testutil::TempDir();
    // Port 0 lets the system pick a free port, which the Renderer then learns from
    // server_->port().
    auto s = HttpServer::listen("127.0.0.1", 0);
    ASSERT_TRUE(s.ok());
    server_ = s->release();
    RenderTimes times;
    // Shorter time-outs keep the frozen-browser test well inside the 15 s it allows.
    times.command = 5000;
    times.navigate = 4000;
    times.ready = 4000;
    render_ = new Renderer(dir_->path(), server_->port(), times);
    // /render/ paths go to the Renderer's page store. Everything else, including the fonts named
    // in kFonts, comes from the static files.
    server_->serve([](Request& req) {
      if (req.path.rfind("/render/", 0) == 0) return render_->servePage(req);
      // exchange(0) makes the stop happen only once. The negative pid sends SIGSTOP to the
      // browser's whole process group.
      if (req.path == "/hang.png" && hangPid_ > 0) {
        // The browser stops answering while it loads this page.
        ::kill(-hangPid_.exchange(0), SIGSTOP);
      }
      return serveStatic(req);
    });
  }
  static void TearDownTestSuite() {
    // Deleting the Renderer runs Close(), which kills the browser and joins the idle thread.
    delete render_;
    server_->stop();
    delete server_;
    delete dir_;
  }

  static inline testutil::TempDir* dir_;
  static inline HttpServer* server_;
  static inline Renderer* render_;
  static inline std::atomic<pid_t> hangPid_{0};
};

TEST_F(RendererTest, StripIsAsWideAsThePaper) {
  // The picture must come out exactly dots pixels wide at either paper width.
  for (int dots : {576, 384}) {
    SCOPED_TRACE(dots);
    auto png = render_->Strip(receipt("<b>TOTAL ₹ 120.00</b><div style='height:200px'></div>"), dots);
    ASSERT_TRUE(png.ok()) << png.status().message();
    auto [w, h] = pngSize(*png);
    EXPECT_EQ(w, dots);
    // The 200 px spacer alone scales to 200 × dots / 340 rows: 338 at 576, 225 at 384. Two rows of
    // slack allow for rounding.
    EXPECT_GT(h, 200 * dots / 340 - 2);
    // The printer stream carries exactly this picture.
    auto bytes = escposImage(*png, dots, true, false);
    ASSERT_TRUE(bytes.ok());
    auto decoded = testing::decodeEscpos(*bytes);
    ASSERT_TRUE(decoded.valid) << decoded.error;
    // Raster rows carry 8 dots per byte, so 576 dots give 72 bytes per row.
    EXPECT_EQ(decoded.rowBytes, dots / 8);
    EXPECT_EQ(decoded.picture, testing::thresholdPng(*png, dots));
    EXPECT_GT(decoded.picture.rows.size(), 5u);
  }
}

TEST_F(RendererTest, StripRefusesWhatIsNoReceipt) {
  // A page without a receipt, a receipt under the 10 px width limit and an A4 bill must all give
  // the empty-document message, not a browser error.
  for (const std::string& html : {std::string("<p>no receipt here</p>"),
                                  std::string("<div class='iv th' style='width:5px'>x</div>"),
                                  std::string("<div class='iv a4'>an A4 bill</div>")}) {
    auto png = render_->Strip(html, 576);
    ASSERT_FALSE(png.ok());
    EXPECT_EQ(png.status().message(), "nothing to print");
  }
}

TEST_F(RendererTest, TallReceiptIsCutAt20000Pixels) {
  auto png = render_->Strip(receipt("<div style='height:30000px;border-left:4px solid #000'></div>"), 384);
  ASSERT_TRUE(png.ok()) << png.status().message();
  auto [w, h] = pngSize(*png);
  EXPECT_EQ(w, 384);
  // The clip is capped at 20000 CSS px and then scaled by 384 / 340, giving about 22588 rows.
  EXPECT_NEAR(h, 20000.0 * 384 / 340, 2);
}

// Bill language receipts, kept in /tmp for looking at: the Devanagari and
// Gujarati letters and the rupee sign must be real glyphs.
TEST_F(RendererTest, HindiAndGujaratiReceipts) {
  struct Case {
    const char* file;
    const char* text;
  };
  // Each image is written to /tmp so its glyphs can be looked at. The test itself checks only the
  // width.
  for (const Case& c : {Case{"/tmp/vantorel-receipt-hindi.png",
                             "<h3>शर्मा किराना स्टोर</h3><p>चावल 5 किलो × ₹ 60.00</p><p>कुल / TOTAL ₹ 300.00</p>"},
                        Case{"/tmp/vantorel-receipt-gujarati.png",
                             "<h3>પટેલ કરિયાણા</h3><p>ખાંડ 2 કિલો × ₹ 45.00</p><p>કુલ / TOTAL ₹ 90.00</p>"}}) {
    auto png = render_->Strip(receipt(c.text), 576);
    ASSERT_TRUE(png.ok()) << png.status().message();
    std::ofstream(c.file, std::ios::binary) << *png;
    EXPECT_EQ(pngSize(*png).first, 576);
  }
}

TEST_F(RendererTest, PdfOfSixtyLinesHasTwoPages) {
  auto pdf = render_->PDF(a4Bill(60));
  ASSERT_TRUE(pdf.ok()) << pdf.status().message();
  // Every PDF file starts with the %PDF- header.
  EXPECT_EQ(pdf->substr(0, 5), "%PDF-");
  EXPECT_EQ(testing::pdfPageCount(*pdf), 2);
  auto one = render_->PDF(a4Bill(3));
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(testing::pdfPageCount(*one), 1);
}

TEST_F(RendererTest, PagesCutTheItemsTableOverPages) {
  struct Case {
    const char* what;
    std::string html;
    int pages;
  };
  // Expected counts: 5 rows fit one page and 60 rows need two. The 3000 px row after item 2 stands
  // alone, giving three. Two copies with an empty table body stay on one sheet.
  const Case cases[] = {
      {"one page", a4Bill(5), 1},
      {"sixty lines", a4Bill(60), 2},
      {"table without a head", plainBill(60), 2},
      {"a row taller than a page stays alone", a4Bill(3, "<tr><td style='height:3000px'>big</td></tr>"), 3},
      {"two copies on one sheet",
       "<div class='iv a4'><div class=ivtwo><div class=ivcopy>ORIGINAL</div><div class=ivcopy>DUPLICATE</div></div>"
       "<table><tbody>" + std::string(2000, ' ') + "</tbody></table></div>",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto pages = render_->Pages(c.html);
    ASSERT_TRUE(pages.ok()) << pages.status().message();
    ASSERT_EQ(static_cast<int>(pages->size()), c.pages);
    auto [w, h] = pngSize(pages->front());
    // Every image is one 794 × 1123 page at scale 2.08.
    EXPECT_NEAR(w, 794 * 2.08, 2);
    EXPECT_NEAR(h, 1123 * 2.08, 2);
  }
  // Without an invoice element the paginate script gives 0, which Pages() reports as nothing to
  // print.
  auto none = render_->Pages("<p>no invoice</p>");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.status().message(), "nothing to print");
}

// A posted page runs no script of its own and fetches nothing from
// another address or port; the renderer's own calls still work.
TEST_F(RendererTest, PostedPagesRunNoScriptAndFetchNothingElsewhere) {
  // A second local listener on another port. Any fetch of the logo, background, script or
  // stylesheet would show up as a connection to it.
  testing::PrinterStandIn other("127.0.0.1");
  std::string elsewhere = "http://127.0.0.1:" + std::to_string(other.port());
  auto png = render_->Strip(
      receipt("<b>Bill</b><img src='" + elsewhere + "/logo.png'><div style=\"background:url('" + elsewhere +
                  "/bg.png');height:20px\"></div>",
              "<script>document.querySelector('.th').remove()</script>"
              "<script src='" + elsewhere + "/x.js'></script><link rel=stylesheet href='" + elsewhere +
                  "/x.css'>"),
      576);
  // The inline script removes the receipt element. Had it run, Strip would fail with nothing to
  // print.
  ASSERT_TRUE(png.ok()) << "the page's script ran: " << png.status().message();
  EXPECT_EQ(other.connections(), 0u);
}

TEST_F(RendererTest, KilledBrowserIsReplacedByTheNextJob) {
  ASSERT_TRUE(render_->Strip(receipt("first"), 576).ok());
  pid_t before = render_->browserPid();
  ASSERT_GT(before, 0);
  ::kill(-before, SIGKILL);
  ::kill(before, SIGKILL);
  // This job's first command fails, so open() stops the old browser and starts one with a new pid.
  auto png = render_->Strip(receipt("second"), 576);
  ASSERT_TRUE(png.ok()) << png.status().message();
  EXPECT_NE(render_->browserPid(), before);
}

TEST_F(RendererTest, HungRenderTimesOutAndTheNextJobRuns) {
  ASSERT_TRUE(render_->Strip(receipt("warm"), 576).ok());
  // Once the page fetches /hang.png, the server handler freezes this browser's group with SIGSTOP.
  // The process stays alive but silent, so only a time-out can end the job.
  hangPid_ = render_->browserPid();
  auto started = std::chrono::steady_clock::now();
  auto hung = render_->Strip(receipt("<img src='/hang.png'>"), 576);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(hung.ok());
  // Both parts match the message call() builds when a read deadline passes.
  EXPECT_EQ(hung.status().message().rfind("browser: ", 0), 0u) << hung.status().message();
  EXPECT_NE(hung.status().message().find("no answer in time"), std::string::npos) << hung.status().message();
  EXPECT_LT(took, std::chrono::seconds(15));
  // call() killed the frozen browser on time-out, so this job starts a fresh one.
  auto next = render_->Strip(receipt("after"), 576);
  ASSERT_TRUE(next.ok()) << next.status().message();
}

TEST_F(RendererTest, BrowserCommandFromTheEnvironment) {
  // A script that exits at once never gives the browser's DevTools line. A path that does not
  // exist cannot be spawned at all.
  std::string quiet = dir_->path() + "/quiet-browser";
  testutil::writeAll(quiet, "#!/bin/sh\nexit 0\n");
  ::chmod(quiet.c_str(), 0755);
  struct Case {
    std::string command;
    const char* message;
  };
  const Case cases[] = {{quiet, "the browser did not start in time"},
                        {dir_->path() + "/no-such-browser", "could not start the browser: "}};
  for (const auto& c : cases) {
    // A fresh renderer, so that no browser is already running.
    Renderer r(dir_->path() + "/env", server_->port());
    ::setenv("XJ_RENDER_BROWSER", c.command.c_str(), 1);
    auto png = r.Strip(receipt("x"), 576);
    ::unsetenv("XJ_RENDER_BROWSER");
    ASSERT_FALSE(png.ok());
    EXPECT_EQ(png.status().message().rfind(c.message, 0), 0u) << png.status().message();
  }
}

// The 300 ms lifetime lets the test see entries expire. Ids are 32 lowercase hex characters and
// differ even for the same HTML.
TEST(PageStore, LoopbackOnlyAndForAWhile) {
  PageStore store(std::chrono::milliseconds(300));
  std::string id = store.put("<p>bill</p>");
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(store.put("<p>bill</p>"), id);

  auto ask = [&](const std::string& path, const std::string& peer, const std::string& host) {
    Request req;
    req.path = path;
    req.remoteAddr = peer;
    req.headers["host"] = host;
    return store.serve(req);
  };
  Response ok = ask("/render/" + id, "127.0.0.1", "127.0.0.1:8770");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "<p>bill</p>");
  bool csp = false;
  for (const auto& [k, v] : ok.headers) {
    // The policy must deny everything by default and allow nothing for scripts, which is why the
    // posted page's inline script never runs.
    if (k == "Content-Security-Policy") csp = v.find("default-src 'none'") != std::string::npos && v.find("script") == std::string::npos;
  }
  EXPECT_TRUE(csp);
  // A LAN peer, a non-loopback Host header, an unknown id and an empty id each get the same plain
  // 404 body.
  for (const auto& [path, peer, host] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"/render/" + id, "192.168.1.20", "127.0.0.1:8770"},
           {"/render/" + id, "127.0.0.1", "shop.example.com:8770"},
           {"/render/0123456789abcdef0123456789abcdef", "127.0.0.1", "127.0.0.1:8770"},
           {"/render/", "127.0.0.1", "127.0.0.1:8770"}}) {
    Response r = ask(path, peer, host);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "404 page not found\n");
  }
  // 350 ms is past the 300 ms lifetime, so the page is refused and the store has dropped it.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_EQ(ask("/render/" + id, "127.0.0.1", "127.0.0.1:8770").status, 404);
  EXPECT_EQ(store.size(), 0u);
}

}  // namespace
}  // namespace vantorel
