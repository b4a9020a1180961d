// For the tests of server/core: an App over a store in a fresh folder, and
// requests and sessions made up in memory.
#pragma once

#include <gtest/gtest.h>

#include "core/app.h"
#include "core/http.h"
#include "test_util.h"

namespace vantorel::testing {

struct TestApp {
  testutil::TempDir dir;
  App app;
  TestApp() {
    auto s = Store::OpenStore(dir.path() + "/db");
    EXPECT_TRUE(s.ok());
    app.store = std::move(*s);
    app.dataDir = dir.path();
  }
  Store& store() { return *app.store; }
};

inline Request post(const std::string& path, const std::string& body) {
  Request r;
  r.method = "POST";
  r.path = path;
  r.target = path;
  r.body = body;
  r.remoteAddr = "127.0.0.1";
  r.headers["host"] = "127.0.0.1:8770";
  return r;
}

inline Session as(const std::string& id, const std::string& role, const std::string& name = "Someone") {
  return Session{id, role, name, {}};
}

inline json::value replyJson(const Response& r) { return *parseJson(r.body); }
inline std::string errorKind(const Response& r) {
  auto v = parseJson(r.body);
  if (!v || !v->is_object() || !v->get_object().contains("error")) return "";
  return std::string(v->get_object().at("error").get_string());
}

}  // namespace vantorel::testing
