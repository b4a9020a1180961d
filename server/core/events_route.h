// The event stream (/api/events): every change message of the store as a
// server-sent event, with a ping every 20 seconds, until the client leaves.
#pragma once

#include <chrono>

#include "core/router.h"
#include "core/session.h"

namespace vantorel {

void addEventsRoute(Router& r);

Response eventsRoute(App& app, const Request& req, const Session& who);

// Writes the stream to sink until the client goes away or the program quits;
// subscribed to the store for exactly that long. Exposed for tests.
void runEventStream(App& app, StreamSink& sink, std::chrono::milliseconds pingEvery);

}  // namespace vantorel
