// Renderer: HTML documents of the browser client made into an A4 PDF, A4
// page images or a receipt image, by one headless browser driven over its
// DevTools protocol. The browser starts on the first job, is reused, and
// stops after 10 minutes without use.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/http.h"
#include "print/devtools.h"
#include "print/render_pages.h"
#include "print/ws_client.h"
#include "store/json.h"
#include "store/status.h"

namespace vantorel {

// Time-outs of one job's steps in milliseconds; tests shorten them.
struct RenderTimes {
  int start = 25000;      // the browser's DevTools line
  int command = 10000;    // /json/new, Page.enable, the metrics override
  int navigate = 20000;
  int ready = 15000;      // fonts and images
  int paginate = 20000;
  int receiptBox = 10000;
  int capture = 60000;    // each screenshot, and the PDF
  std::chrono::seconds idle{600};
  std::chrono::seconds idleCheck{60};
};

class Renderer {
 public:
  // dataDir holds the browser profile (render-profile/); port is this
  // program's HTTP port, where the browser fetches /render/ pages.
  Renderer(std::string dataDir, int port, RenderTimes times = {});
  ~Renderer();

  // An A4 PDF of the document.
  Result<std::string> PDF(const std::string& html);
  // The A4 invoice in the document as PNG images, one per page, at most 60.
  Result<std::vector<std::string>> Pages(const std::string& html);
  // The receipt in the document as one PNG image dots pixels wide.
  Result<std::string> Strip(const std::string& html, int dots);
  // Stops the browser and the idle watch; called once at exit.
  void Close();

  // Serves /render/<id> to the browser.
  Response servePage(const Request& req) { return pages_.serve(req); }

  // The running browser's process id, or -1 (for tests).
  pid_t browserPid();

 private:
  // REQUIRES: mu_ held, for all of these.
  Status startLocked();
  void stopLocked();
  Status open(const std::string& html, int width);
  Result<json::value> call(const std::string& method, json::value params, int timeoutMs);
  Result<json::value> eval(const char* expression, int timeoutMs);
  Result<std::string> capture(const json::object& clip, int timeoutMs);

  void idleWatch();

  // Constant after construction
  const std::string dataDir_;
  const int port_;
  const RenderTimes times_;

  std::mutex mu_;  // the job lock: held for a whole job, and by the idle watch
  std::unique_ptr<BrowserProcess> browser_;  // Guarded by mu_
  std::unique_ptr<WsConn> ws_;                // Guarded by mu_; set exactly while running
  std::chrono::steady_clock::time_point last_;  // Guarded by mu_: last use
  uint64_t seq_ = 0;                           // Guarded by mu_; never reset
  bool closed_ = false;                        // Guarded by mu_

  PageStore pages_;  // locks itself; served while a job holds mu_

  std::mutex idleMu_;
  std::condition_variable idleCv_;
  bool stopIdle_ = false;  // Guarded by idleMu_
  std::thread idleThread_;
};

}  // namespace vantorel
