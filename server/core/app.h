// App: the root object, built once at start-up and handed to every route and
// service.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/quit_signal.h"
#include "core/session.h"
#include "store/store.h"

namespace vantorel {

class Renderer;

inline constexpr const char* kVersion = "2.1.0";
inline constexpr const char* kProduct = "Vantorel";

struct App {
  // Constant after start-up
  std::unique_ptr<Store> store;
  std::string dataDir;
  int port = 8770;

  std::mutex cfgMu;
  Config cfg;  // Guarded by cfgMu

  QuitSignal quit;

  // Logins. sessMu and failMu are never held together.
  std::mutex sessMu;
  std::map<std::string, Session> sess;  // token → session; Guarded by sessMu
  std::mutex failMu;
  // key → times of failed attempts; Guarded by failMu
  std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> fails;
  // Held across the check and the write of users by /api/setup and the data
  // API, so that two requests at once cannot both pass an owner check.
  std::mutex usersMu;

  // Activity records written since start-up; numbers the records' ids.
  std::atomic<uint64_t> auditSeq{0};

  // Further services join here as they are built, in start-up order.
  std::shared_ptr<Renderer> render;  // set at start-up; absent in tests that build App alone

  // Closes the quit signal; a second call does nothing.
  void shutdown() { quit.close(); }
  Config configCopy() {
    std::lock_guard lock(cfgMu);
    return cfg;
  }
};

}  // namespace vantorel
