/*
 * Turns an HTML document into an A4 PDF, A4 page images or one receipt image by driving a single
 * headless browser over its DevTools websocket. Each public job holds mu_ for its whole run. It
 * calls open(), which starts the browser if needed, stores the HTML in pages_, points the tab at
 * it over loopback and waits on the ready script. The job then runs a page script and prints or
 * screenshots. call() sends one numbered command and reads until the reply with that id arrives;
 * any read failure stops the browser, so the next job starts a fresh one. A separate thread stops
 * a browser left unused longer than times_.idle.
 */
#include "print/renderer.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/log.h"
#include "print/render_scripts.h"
#include "store/base64.h"

namespace vantorel {
namespace {

// Sizes in CSS pixels. Jobs use one of the two widths as the viewport width, with kA4Height as the
// viewport height.
constexpr int kA4Width = 794;
constexpr int kA4Height = 1123;
constexpr int kReceiptWidth = 340;
// Pages() captures at most this many images, whatever count the paginate script returns.
constexpr int kMaxPages = 60;
// Receipt clips taller than this are cut at the bottom. At 384 dots that gives 20000 × 384 / 340 ≈
// 22588 image rows.
constexpr double kMaxReceiptHeight = 20000;

// Returned by startLocked() when renderBrowserCommand() yields an empty command.
const char* const kNoBrowser =
    "Microsoft Edge or Google Chrome is needed to make PDFs and print to a chosen printer. Install one of them "
    "and try again.";

// The tests match this exact message to tell an empty document from a browser failure.
Status nothingToPrint() { return Status::error("render", "nothing to print"); }

// Gives 0 when the key is missing, so a box without x or y clips from 0.
double num(const json::object& o, const char* key) {
  double d = 0;
  if (auto* v = o.if_contains(key)) jsonNumber(*v, d);
  return d;
}

}  // namespace

// Only the idle watch thread starts here. The browser itself waits for the first job.
Renderer::Renderer(std::string dataDir, int port, RenderTimes times)
    : dataDir_(std::move(dataDir)), port_(port), times_(times) {
  idleThread_ = std::thread([this] { idleWatch(); });
}

// Close() sets stopIdle_ before the join, so the idle thread returns at once instead of waiting
// out idleCheck.
Renderer::~Renderer() {
  Close();
  if (idleThread_.joinable()) idleThread_.join();
}

void Renderer::Close() {
  {
    std::lock_guard lock(idleMu_);
    stopIdle_ = true;
  }
  idleCv_.notify_all();
  // Taking mu_ waits for a running job to finish before the browser is killed. closed_ then makes
  // every later startLocked() fail.
  std::lock_guard lock(mu_);
  stopLocked();
  closed_ = true;
}

pid_t Renderer::browserPid() {
  std::lock_guard lock(mu_);
  return browser_ ? browser_->pid() : -1;
}

void Renderer::idleWatch() {
  std::unique_lock lock(idleMu_);
  while (!stopIdle_) {
    // Wakes every idleCheck (60 s by default), or at once when Close() sets stopIdle_.
    idleCv_.wait_for(lock, times_.idleCheck, [this] { return stopIdle_; });
    if (stopIdle_) return;
    // idleMu_ is released while this thread waits on mu_, which a long job may hold. Close() can
    // therefore still set stopIdle_ meanwhile.
    lock.unlock();
    {
      std::lock_guard job(mu_);
      // With the default 600 s, a browser last used 601 s ago is stopped. A null ws_ means no
      // browser is running.
      if (ws_ && std::chrono::steady_clock::now() - last_ > times_.idle) {
        logLine("renderer: stopping the browser after " + std::to_string(times_.idle.count()) + " s without use");
        stopLocked();
      }
    }
    lock.lock();
  }
}

// Returns at once while a connection exists. Otherwise it launches the browser with its profile
// under dataDir_, opens a blank tab through the DevTools endpoint, dials that tab's websocket and
// enables page events.
Status Renderer::startLocked() {
  if (ws_) return {};
  if (closed_) return Status::error("render", "the program is closing");
  std::string cmd = renderBrowserCommand();
  if (cmd.empty()) return Status::error("render", kNoBrowser);
  std::string profile = dataDir_ + "/render-profile";
  std::error_code ec;
  std::filesystem::create_directories(profile, ec);
  ::chmod(profile.c_str(), 0700);

  auto browser = BrowserProcess::start(cmd, headlessArgs(profile), times_.start);
  if (!browser) return browser.status();
  auto page = openBlankPage((*browser)->devtoolsUrl(), times_.command);
  if (!page) return page.status();  // the process is killed with its handle
  auto conn = WsConn::dial(*page, times_.command);
  if (!conn) return conn.status();
  // Both members are set only after all three steps succeed, which keeps ws_ non-null exactly
  // while a browser is usable.
  browser_ = std::move(*browser);
  ws_ = std::move(*conn);
  // call() needs ws_, so the members are set first. A failure here rolls both back through
  // stopLocked().
  auto enabled = call("Page.enable", nullptr, times_.command);
  if (!enabled) {
    stopLocked();
    return enabled.status();
  }
  return {};
}

// The socket is closed before the process is killed. Both pointers end null, so the next
// startLocked() launches anew.
void Renderer::stopLocked() {
  if (ws_) ws_->close();
  if (browser_) browser_->kill();
  ws_.reset();
  browser_.reset();
}

// One deadline covers the write and every read after it. With 10000 ms, if events keep arriving
// for 9 s, only 1 s is left for the reply.
Result<json::value> Renderer::call(const std::string& method, json::value params, int timeoutMs) {
  if (!ws_) return Status::error("render", "browser: not running");
  // seq_ never resets, so ids never repeat within the Renderer's life. A late reply to an earlier
  // command can never match this one.
  uint64_t id = ++seq_;
  json::object msg{{"id", id}, {"method", method}, {"params", std::move(params)}};
  Status w = ws_->write(toJson(msg));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // A failed write skips the loop and falls through to stopLocked() below.
  while (w) {
    auto text = ws_->read(deadline);
    if (!text) {
      // A browser that does not answer or broke the connection is not used
      // again: the next job starts a fresh one instead of waiting on it.
      std::string why = text.status().message();
      stopLocked();
      // These two read failures are reported without the browser: prefix.
      if (why == "closed" || why == "message too large") return Status::error("render", why);
      return Status::error("render", "browser: " + (why == "no answer in time" ? method + " got no answer in time" : why));
    }
    // Events, and late replies to commands that timed out, are skipped.
    auto v = parseJson(*text);
    if (!v || !v->is_object()) continue;
    const auto& o = v->get_object();
    double got = -1;
    // The id is compared as a double because jsonNumber reads into one. Messages without an id, or
    // with another id, are skipped.
    if (auto* idv = o.if_contains("id"); !idv || !jsonNumber(*idv, got) || got != static_cast<double>(id)) continue;
    // A command error still came over a working connection, so the browser is kept running.
    if (auto* err = o.if_contains("error")) {
      std::string text = "unknown error";
      if (err->is_object()) {
        if (auto* m = err->get_object().if_contains("message"); m && m->is_string()) text = m->get_string();
      }
      return Status::error("render", "browser: " + text);
    }
    if (auto* r = o.if_contains("result")) return *r;
    // A reply with neither error nor result yields null rather than an error.
    return json::value(nullptr);
  }
  stopLocked();
  return Status::error("render", "browser: " + w.message());
}

// awaitPromise makes a promise-returning script settle before the reply comes. returnByValue sends
// its value as JSON instead of a remote handle. A thrown exception becomes an error built from its
// text and description.
Result<json::value> Renderer::eval(const char* expression, int timeoutMs) {
  auto r = call("Runtime.evaluate", json::object{{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}},
                timeoutMs);
  if (!r) return r;
  if (!r->is_object()) return json::value(nullptr);
  const auto& o = r->get_object();
  if (auto* ex = o.if_contains("exceptionDetails"); ex && ex->is_object()) {
    std::string text;
    const auto& d = ex->get_object();
    if (auto* t = d.if_contains("text"); t && t->is_string()) text = t->get_string();
    if (auto* e = d.if_contains("exception"); e && e->is_object()) {
      if (auto* desc = e->get_object().if_contains("description"); desc && desc->is_string()) {
        text += " " + std::string(desc->get_string());
      }
    }
    return Status::error("render", "page script: " + text);
  }
  if (auto* res = o.if_contains("result"); res && res->is_object()) {
    if (auto* val = res->get_object().if_contains("value")) return *val;
  }
  return json::value(nullptr);
}

// Caller holds mu_. It starts the browser if needed, sets the viewport to width × kA4Height,
// publishes the HTML and navigates to it, then waits for kReadyScript.
Status Renderer::open(const std::string& html, int width) {
  if (Status s = startLocked(); !s) return s;
  // Stamped at the start, so a job that fails still counts as use for the idle watch.
  last_ = std::chrono::steady_clock::now();
  // The returned id forms the /render/ path the browser fetches from this program's own HTTP
  // server.
  std::string id = pages_.put(html);
  json::object metrics{{"width", width}, {"height", kA4Height}, {"deviceScaleFactor", 1}, {"mobile", false}};
  // On a reused browser, this first command of a job is what finds out whether it still answers.
  if (!call("Emulation.setDeviceMetricsOverride", metrics, times_.command)) {
    // A browser that died or hung since the last job fails here: start a
    // fresh one and try once more.
    stopLocked();
    if (Status s = startLocked(); !s) return s;
    (void)call("Emulation.setDeviceMetricsOverride", metrics, times_.command);
  }
  std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/render/" + id;
  auto nav = call("Page.navigate", json::object{{"url", url}}, times_.navigate);
  if (!nav) return nav.status();
  if (nav->is_object()) {
    // Page.navigate reports a load failure as errorText inside a successful reply, not as a
    // command error.
    if (auto* e = nav->get_object().if_contains("errorText"); e && e->is_string() && !e->get_string().empty()) {
      return Status::error("render", "browser: " + std::string(e->get_string()));
    }
  }
  auto ready = eval(kReadyScript, times_.ready);
  if (!ready) return ready.status();
  return {};
}

// The clip is in document coordinates. captureBeyondViewport lets it lie below the 1123 px
// viewport, which every page after the first in Pages() needs. The base64 data is decoded to PNG
// bytes.
Result<std::string> Renderer::capture(const json::object& clip, int timeoutMs) {
  auto shot = call("Page.captureScreenshot",
                   json::object{{"format", "png"}, {"captureBeyondViewport", true}, {"clip", clip}}, timeoutMs);
  if (!shot) return shot.status();
  const json::value* data = shot->is_object() ? shot->get_object().if_contains("data") : nullptr;
  if (!data || !data->is_string()) return Status::error("render", "browser: no image");
  auto png = base64Decode(data->get_string());
  if (!png) return Status::error("render", "browser: the image could not be read");
  return *png;
}

Result<std::string> Renderer::PDF(const std::string& html) {
  std::lock_guard lock(mu_);
  if (Status s = open(html, kA4Width); !s) return s;
  // 8.27 × 11.69 inches is A4, and 0.39 inch is about 1 cm. preferCSSPageSize lets an @page size
  // in the document take precedence.
  auto r = call("Page.printToPDF",
                json::object{{"printBackground", true}, {"preferCSSPageSize", true}, {"paperWidth", 8.27},
                             {"paperHeight", 11.69}, {"marginTop", 0.39}, {"marginBottom", 0.39},
                             {"marginLeft", 0.39}, {"marginRight", 0.39}},
                times_.capture);
  if (!r) return r.status();
  const json::value* data = r->is_object() ? r->get_object().if_contains("data") : nullptr;
  if (!data || !data->is_string()) return Status::error("render", "the PDF could not be made");
  auto pdf = base64Decode(data->get_string());
  // A decoded result under 100 bytes is treated as no PDF.
  if (!pdf || pdf->size() < 100) return Status::error("render", "the PDF could not be made");
  last_ = std::chrono::steady_clock::now();
  return *pdf;
}

Result<std::vector<std::string>> Renderer::Pages(const std::string& html) {
  std::lock_guard lock(mu_);
  if (Status s = open(html, kA4Width); !s) return s;
  auto n = eval(kPaginateScript, times_.paginate);
  if (!n) return n.status();
  double count = 0;
  if (!jsonNumber(*n, count) || count < 1) return nothingToPrint();
  // A count of 2.7 becomes 2 pages; 75 becomes kMaxPages, 60.
  int pages = count > kMaxPages ? kMaxPages : static_cast<int>(count);
  std::vector<std::string> images;
  for (int j = 0; j < pages; ++j) {
    // Page j is cut at y = j × 1123 of the paginated layout. Scale 2.08 makes each image about
    // 1652 × 2336 pixels.
    json::object clip{{"x", 0}, {"y", j * kA4Height}, {"width", kA4Width}, {"height", kA4Height}, {"scale", 2.08}};
    auto png = capture(clip, times_.capture);
    if (!png) return png.status();
    images.push_back(std::move(*png));
  }
  last_ = std::chrono::steady_clock::now();
  return images;
}

Result<std::string> Renderer::Strip(const std::string& html, int dots) {
  std::lock_guard lock(mu_);
  if (Status s = open(html, kReceiptWidth); !s) return s;
  auto box = eval(kReceiptBoxScript, times_.receiptBox);
  if (!box) return box.status();
  if (!box->is_object()) return nothingToPrint();
  const auto& b = box->get_object();
  double width = num(b, "width"), height = num(b, "height");
  // A box narrower than 10 px, or with no height, counts as no receipt.
  if (width < 10 || height <= 0) return nothingToPrint();
  if (height > kMaxReceiptHeight) height = kMaxReceiptHeight;
  json::object clip{{"x", num(b, "x")},     {"y", num(b, "y")},
                    {"width", width},       {"height", height},
                    {"scale", static_cast<double>(dots) / width}};
  auto png = capture(clip, times_.capture);
  if (!png) return png.status();
  last_ = std::chrono::steady_clock::now();
  return *png;
}

}  // namespace vantorel
