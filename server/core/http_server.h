// The HTTP/1.1 server: one thread per connection, so a slow or idle client
// never holds up another. A request's header must arrive within 10 seconds;
// no other time-out applies (event streams stay open).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/http.h"
#include "store/status.h"

namespace vantorel {

class HttpServer {
 public:
  using Handler = std::function<Response(Request&)>;

  // Binds address:port (port 0: any free port).
  static Result<std::unique_ptr<HttpServer>> listen(const std::string& address, int port);
  ~HttpServer();

  // Accepts connections on a background thread until stop().
  void serve(Handler handler);
  void stop();
  int port() const { return port_; }
  const std::string& address() const { return address_; }

 private:
  HttpServer() = default;
  void acceptLoop();

  // Constant after listen()
  int fd_ = -1;
  int port_ = 0;
  std::string address_;
  Handler handler_;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
};

// Connects to 127.0.0.1:port within the time-out; true on success.
bool probePort(int port, int timeoutMs);
// GET http://127.0.0.1:port<path>; empty on any failure.
std::string fetchLocal(int port, const std::string& path, int timeoutMs);

}  // namespace vantorel
