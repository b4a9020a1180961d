/*
 * Turns store change messages into a server-sent event stream. The handler returns headers that
 * keep proxies from buffering, plus a callback that runs runEventStream. That loop holds a store
 * subscription for its whole life, and the Unsubscribe guard removes it on every exit.
 */
#include "core/events_route.h"

#include "core/access.h"

namespace vantorel {
namespace {

constexpr auto kPingEvery = std::chrono::seconds(20);
// How often a quiet stream looks whether its client is still there.
constexpr auto kWatch = std::chrono::milliseconds(1000);

}  // namespace

void runEventStream(App& app, StreamSink& sink, std::chrono::milliseconds pingEvery) {
  // Subscribing before the hello line means no change that happens after the client sees hello is
  // missed.
  auto sub = app.store->Subscribe();
  struct Unsubscribe {
    App& app;
    std::shared_ptr<Subscription> sub;
    ~Unsubscribe() { app.store->Unsubscribe(sub); }
  } unsubscribe{app, sub};

  if (!sink.write(": hello\n\n")) return;
  auto nextPing = std::chrono::steady_clock::now() + pingEvery;
  while (!app.quit.closed()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= nextPing) {
      if (!sink.write(": ping\n\n")) return;
      nextPing = now + pingEvery;
    }
    // Waits at most one second, or less if a ping is due sooner, so a quiet stream checks
    // clientGone about once a second.
    auto wait = std::min<std::chrono::milliseconds>(
        kWatch, std::chrono::duration_cast<std::chrono::milliseconds>(nextPing - now));
    if (auto msg = sub->next(wait)) {
      std::string out = "data: " + *msg + "\n\n";
      // Send whatever else is already waiting in the same write.
      while (auto more = sub->next(std::chrono::milliseconds(0))) out += "data: " + *more + "\n\n";
      if (!sink.write(out)) return;
    } else if (sink.clientGone()) {
      return;
    }
  }
}

Response eventsRoute(App& app, const Request&, const Session&) {
  Response r;
  r.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-store"}, {"X-Accel-Buffering", "no"}};
  r.stream = [&app](StreamSink& sink) { runEventStream(app, sink, kPingEvery); };
  return r;
}

void addEventsRoute(Router& r) { r.add("/api/events", withLogin(eventsRoute)); }

}  // namespace vantorel
