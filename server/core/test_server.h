// For the HTTP tests of server/core: the real program on a free port with a
// fresh data folder, an owner, and logged-in users of each role.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "store/json.h"
#include "test_util.h"

namespace vantorel::testing {

struct ShopServer {
  testutil::TempDir dir;
  int port = testutil::freePort();
  std::unique_ptr<testutil::Server> server;
  std::string ownerId, owner;  // owner: the owner's token

  ShopServer() {
    server = std::make_unique<testutil::Server>(dir.path(), port);
    EXPECT_TRUE(server->waitReady());
  }

  testutil::HttpReply call(const std::string& path, const std::string& body, const std::string& token,
                           std::map<std::string, std::string> headers = {}) {
    if (!token.empty()) headers["X-Token"] = token;
    return testutil::http(port, "POST", path, body, headers);
  }

  // Sets up the owner (PIN 1111) and returns the token.
  std::string setUp() {
    auto r = call("/api/setup", R"({"name":"Owner","pin":"1111"})", "");
    auto v = parseJson(r.body);
    owner = std::string(v->get_object().at("token").get_string());
    ownerId = std::string(v->get_object().at("me").get_object().at("id").get_string());
    return owner;
  }

  // Adds a user with PIN 2222 through the owner and logs them in.
  std::string addUser(const std::string& id, const std::string& role) {
    EXPECT_EQ(call("/api/put", R"({"c":"users","i":")" + id + R"(","d":{"name":")" + id + R"(","role":")" + role + R"("}})", owner).status, 200);
    EXPECT_EQ(call("/api/pin", R"({"userId":")" + id + R"(","pin":"2222"})", owner).status, 200);
    auto r = call("/api/login", R"({"id":")" + id + R"(","pin":"2222"})", "");
    auto v = parseJson(r.body);
    if (!v || !v->is_object() || !v->get_object().contains("token")) return "";
    return std::string(v->get_object().at("token").get_string());
  }
};

inline std::string jsonField(const std::string& body, const char* key) {
  auto v = parseJson(body);
  if (!v || !v->is_object() || !v->get_object().contains(key)) return "";
  const auto& f = v->get_object().at(key);
  return f.is_string() ? std::string(f.get_string()) : toJson(f);
}

}  // namespace vantorel::testing
