// App: the root object, built once at start-up and handed to every route and
// service.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/config.h"
#include "core/quit_signal.h"
#include "store/store.h"

namespace vantorel {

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

  // Further services join here as they are built, in start-up order.

  // Closes the quit signal; a second call does nothing.
  void shutdown() { quit.close(); }
  Config configCopy() {
    std::lock_guard lock(cfgMu);
    return cfg;
  }
};

}  // namespace vantorel
