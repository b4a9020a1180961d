// Logins over HTTP against the real program.
#include "core/sessions.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "core/test_app.h"

namespace vantorel {
namespace {

using testutil::http;

// A server on a temporary folder and a free port. start can be called again after server.reset(),
// so the restart test gets the same folder and port and the saved sessions.json.
struct Running {
  testutil::TempDir dir;
  int port = testutil::freePort();
  std::unique_ptr<testutil::Server> server;
  Running() { start(); }
  void start() {
    server = std::make_unique<testutil::Server>(dir.path(), port);
    ASSERT_TRUE(server->waitReady());
  }
  // X-Token is added only when a token is given.
  testutil::HttpReply post(const std::string& path, const std::string& body, const std::string& token = "") {
    std::map<std::string, std::string> h;
    if (!token.empty()) h["X-Token"] = token;
    return http(port, "POST", path, body, h);
  }
};

// Returns a text field as it is, any other field as JSON text, and "" when the body is not an
// object or lacks the key.
std::string field(const std::string& body, const char* key) {
  auto v = parseJson(body);
  if (!v || !v->is_object() || !v->get_object().contains(key)) return "";
  const auto& f = v->get_object().at(key);
  return f.is_string() ? std::string(f.get_string()) : toJson(f);
}

TEST(Setup, CreatesOneOwnerOnce) {
  Running r;
  // A name of only spaces and a three-digit PIN are each refused with 400.
  EXPECT_EQ(r.post("/api/setup", R"({"name":"  ","pin":"1234"})").status, 400);
  EXPECT_EQ(r.post("/api/setup", R"({"name":"Asha","pin":"123"})").status, 400);

  // Requests at once: exactly one becomes the owner.
  std::atomic<int> created{0}, refused{0};
  std::vector<std::thread> threads;
  // Eight setups run at once; this body uses the keys Name and PIN, and the counts below require
  // one of them to succeed.
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      auto rep = r.post("/api/setup", R"({"Name":"Asha","PIN":"1234"})");
      if (rep.status == 200) ++created;
      if (rep.status == 409 && field(rep.body, "message") == "Already set up") ++refused;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(created, 1);
  // Seven is the eight requests minus the one owner.
  EXPECT_EQ(refused, 7);
}

TEST(Setup, RefusedFromAnotherSite) {
  Running r;
  // The Origin differs from the Host, so the request is refused; the plain retry below then
  // succeeds, showing the refusal created no owner.
  auto rep = http(r.port, "POST", "/api/setup", R"({"name":"Asha","pin":"1234"})",
                  {{"Origin", "http://evil.example"}});
  EXPECT_EQ(rep.status, 403);
  EXPECT_EQ(r.post("/api/setup", R"({"name":"Asha","pin":"1234"})").status, 200);
}

TEST(Login, FiveWrongPinsLockTheUserForAMinute) {
  Running r;
  auto setup = r.post("/api/setup", R"({"name":"Asha","pin":"1234"})");
  auto me = parseJson(setup.body)->get_object().at("me").get_object();
  std::string uid(me.at("id").get_string());
  EXPECT_EQ(r.post("/api/login", "not json").status, 400);
  EXPECT_EQ(field(r.post("/api/login", R"({"id":"nobody","pin":"1234"})").body, "error"), "nouser");
  // Five wrong PINs each give 403, and the sixth attempt is refused with 429 even though its PIN
  // is right.
  for (int i = 0; i < 5; ++i) {
    auto rep = r.post("/api/login", R"({"id":")" + uid + R"(","pin":"9999"})");
    EXPECT_EQ(rep.status, 403);
    EXPECT_EQ(field(rep.body, "message"), "Wrong PIN");
  }
  auto locked = r.post("/api/login", R"({"id":")" + uid + R"(","pin":"1234"})");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(field(locked.body, "message"), "Too many wrong PINs. Wait one minute.");
}

TEST(Sessions, TokenTravelsInTheHeaderAndSurvivesARestart) {
  Running r;
  auto setup = r.post("/api/setup", R"({"name":"Asha","pin":"1234"})");
  auto me = parseJson(setup.body)->get_object().at("me").get_object();
  std::string uid(me.at("id").get_string());
  auto login = r.post("/api/login", R"({"id":")" + uid + R"(","pin":"1234"})");
  ASSERT_EQ(login.status, 200);
  std::string token = field(login.body, "token");
  // 48 characters are the 24 random bytes of randToken in hex.
  EXPECT_EQ(token.size(), 48u);
  std::string approve = R"({"id":")" + uid + R"(","pin":"1234"})";

  EXPECT_EQ(r.post("/api/pin-check", approve, token).status, 200);
  // A token in the URL is not accepted outside the event stream.
  auto inUrl = http(r.port, "POST", "/api/pin-check?t=" + token, approve);
  EXPECT_EQ(inUrl.status, 401);
  EXPECT_EQ(inUrl.body, "{\"error\":\"login\",\"message\":\"Please log in\"}\n");

  struct stat st{};
  ASSERT_EQ(::stat((r.dir.path() + "/sessions.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Stopping and starting again reloads sessions.json, so the same token still works afterwards.
  r.server.reset();
  r.start();
  EXPECT_EQ(r.post("/api/pin-check", approve, token).status, 200);
  EXPECT_EQ(r.post("/api/logout", "", token).status, 200);
  // After logout the token is gone from the table and its file.
  EXPECT_EQ(r.post("/api/pin-check", approve, token).status, 401);

  std::string log = testutil::readAll(r.dir.path() + "/log.txt");
  // The token must never be written to the log.
  EXPECT_EQ(log.find(token), std::string::npos);
}

TEST(Sessions, SeenKeepsTheTimeAcrossTheFile) {
  auto t = std::chrono::system_clock::now();
  auto back = parseSeen(formatSeen(t));
  ASSERT_TRUE(back);
  // The text keeps microseconds and parsing rounds to the nearest one, so the round trip stays
  // within 2 µs.
  EXPECT_LT(std::chrono::abs(*back - t), std::chrono::microseconds(2));
  EXPECT_TRUE(parseSeen("2025-03-01T18:05:09.123456789+05:30"));
  EXPECT_FALSE(parseSeen("yesterday"));
}

}  // namespace
}  // namespace vantorel
