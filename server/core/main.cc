// The program's entry point: command line, data folder and log, the
// single-instance probe, the store, App, HTTP, the app window, and the
// orderly exit.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "core/app.h"
#include "core/backups.h"
#include "core/cli.h"
#include "core/config.h"
#include "core/http_server.h"
#include "core/log.h"
#include "core/router.h"
#include "core/sessions.h"
#include "core/window.h"
#include "print/renderer.h"
#include "setup/main_url.h"
#include "store/paths.h"
#include "store/seal.h"

using namespace vantorel;

namespace {

// SIGINT and SIGTERM ask for the same orderly exit as /api/quit.
void watchSignals(App& app) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  std::thread([&app, set] {
    int sig = 0;
    sigwait(&set, &sig);
    app.shutdown();
  }).detach();
}

int run(const CommandLine& cl) {
  if (cl.uninstall) return 0;  // removing an installation is the platform installer's work

  if (!cl.counter.empty()) {
    auto url = normMainURL(cl.counter);
    if (!url) {
      std::cerr << url.status().message() << "\n";
      return 1;
    }
    std::string home = defaultDataDir();
    Config cfg = loadConfig(home + "/config.json");
    openWindow(*url, home + "/counter-window", cfg.silentPrint);
    return 0;
  }

  if (!cl.setupTest.empty()) {
    std::cerr << "the setup wizard is not part of this build\n";
    return 1;
  }

  std::string dataDir = cl.data.empty() ? defaultDataDir() : cl.data;
  {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    dataDir = std::filesystem::absolute(dataDir, ec).lexically_normal().string();
    if (!dataDir.empty() && dataDir.size() > 1 && dataDir.back() == '/') dataDir.pop_back();
    // The folder holds PIN hashes and sealed secrets: this user only.
    ::chmod(dataDir.c_str(), 0700);
  }
  setSealDataDir(dataDir);
  openLogFile(dataDir + "/log.txt");

  const int port = cl.port;
  const std::string baseURL = "http://127.0.0.1:" + std::to_string(port) + "/";

  // Set by an update restart: the old program is still letting go of the port.
  const char* waitEnv = std::getenv("XJ_UPDATE_WAIT");
  const bool updateWait = waitEnv && *waitEnv;
  if (updateWait) {
    for (int i = 0; i < 60; ++i) {
      if (!probePort(port, 300)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }

  if (probePort(port, 400)) {
    std::string body = fetchLocal(port, "/api/ping", 3000);
    if (body.find("vantorel") == std::string::npos) {
      logLine("port " + std::to_string(port) + " is used by another program");
      return 1;
    }
    if (cl.nowindow) return 0;
    Config cfg = loadConfig(dataDir + "/config.json");
    openWindow(baseURL, dataDir + "/window", cfg.silentPrint);
    return 0;
  }

  auto store = Store::OpenStore(dataDir + "/db");
  if (!store) {
    logLine("cannot open data: " + store.status().message());
    return 1;
  }

  App app;
  app.store = std::move(*store);
  app.dataDir = dataDir;
  app.port = port;
  app.cfg = loadConfig(dataDir + "/config.json");
  watchSignals(app);

  // Services of further subsystems are created here, in start-up order, and
  // the store's write hook and guard installed once they exist.
  loadSessions(app);
  app.render = std::make_shared<Renderer>(dataDir, port);

  auto listener = HttpServer::listen("0.0.0.0", port);
  if (!listener && updateWait) {
    for (int i = 0; i < 40 && !listener; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      listener = HttpServer::listen("0.0.0.0", port);
    }
  }
  if (!listener) listener = HttpServer::listen("127.0.0.1", port);
  if (!listener) {
    logLine("cannot start: " + listener.status().message());
    return 1;
  }
  auto server = std::move(*listener);
  Router router = buildRouter();
  server->serve([&app, &router](Request& req) { return router.dispatch(app, req); });

  // Background loops start here, each on its own thread, as their services
  // are built.
  std::thread([&app] { backupLoop(app); }).detach();

  logLine(std::string(kProduct) + " " + kVersion + " running at " + baseURL + " (data: " + dataDir + ")");
  if (!cl.nowindow && !cl.background) {
    openWindow(baseURL, dataDir + "/window", app.configCopy().silentPrint);
  }

  app.quit.wait();

  app.render->Close();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  {
    auto lock = app.store->lockForWrite();
    app.store->compactLocked();
  }
  // Requests still running and background loops are not waited for.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  std::vector<std::string> args(argv + 1, argv + argc);
  ParsedCommandLine parsed = parseCommandLine(args);
  if (parsed.exitStatus >= 0) {
    (parsed.exitStatus == 0 ? std::cout : std::cerr) << parsed.output;
    return parsed.exitStatus;
  }
  try {
    return run(parsed.options);
  } catch (const std::exception& e) {
    logLine(std::string("cannot start: ") + e.what());
    return 1;
  }
}
