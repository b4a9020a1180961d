// The data API over HTTP against the real program.
#include "core/data_routes.h"

#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

#include "core/test_server.h"

namespace vantorel {
namespace {

using testing::jsonField;
using testing::ShopServer;

// Each test starts a server with an owner, a manager and a cashier and keeps their session tokens;
// the cashier check stops the test if adding users failed.
struct Shop : ::testing::Test {
  ShopServer s;
  std::string owner, manager, cashier;
  void SetUp() override {
    owner = s.setUp();
    manager = s.addUser("man", "manager");
    cashier = s.addUser("cas", "cashier");
    ASSERT_FALSE(cashier.empty());
  }
};

// Every data route, and the events, backups and config routes, must refuse an empty token with the
// same 401 body.
TEST_F(Shop, EveryDataRouteNeedsALogin) {
  for (const char* path : {"/api/doc?c=products&i=p1", "/api/query", "/api/put", "/api/patch", "/api/del",
                           "/api/inc", "/api/counter", "/api/events", "/api/backups", "/api/config"}) {
    auto r = s.call(path, "{}", "");
    EXPECT_EQ(r.status, 401) << path;
    // The body ends in a newline, as every JSON reply in these tests does.
    EXPECT_EQ(r.body, "{\"error\":\"login\",\"message\":\"Please log in\"}\n") << path;
  }
}

// A table with one request per row: the token to send, the route, the body, the expected status
// and the expected error kind, which is empty for success.
TEST_F(Shop, WriteRulesByRoleAndCollection) {
  struct Case {
    std::string* token;
    const char* route;
    const char* body;
    int status;
    const char* kind;
  } cases[] = {
      {&cashier, "/api/put", R"({"c":"meta","i":"settings","d":{"shopName":"A"}})", 403, "role"},
      {&manager, "/api/put", R"({"c":"meta","i":"settings","d":{"shopName":"A"}})", 200, ""},
      {&manager, "/api/put", R"({"c":"paylinks","i":"x","d":{}})", 403, "role"},
      {&owner, "/api/put", R"({"c":"paylinks","i":"x","d":{}})", 200, ""},
      {&manager, "/api/put", R"({"c":"users","i":"y","d":{"name":"y"}})", 403, "role"},
      {&owner, "/api/put", R"({"c":"b_invoices","i":"x","d":{}})", 403, "branch"},
      {&owner, "/api/put", R"({"c":"audit","i":"x","d":{}})", 403, "role"},
      {&owner, "/api/patch", R"({"c":"audit","i":"x","d":{}})", 403, "role"},
      {&owner, "/api/inc", R"({"c":"audit","i":"x","f":"n","n":1})", 403, "role"},
      {&owner, "/api/del", R"({"c":"audit","i":"x"})", 403, "role"},
      {&owner, "/api/put", R"({"c":"counters","i":"INV","d":{"n":0}})", 403, "role"},
      {&owner, "/api/inc", R"({"c":"counters","i":"INV","f":"n","n":-5})", 403, "role"},
      {&cashier, "/api/counter", R"({"k":"INV"})", 200, ""},
      {&cashier, "/api/del", R"({"c":"counters","i":"INV"})", 403, "role"},
      {&manager, "/api/del", R"({"c":"counters","i":"INV"})", 200, ""},
      {&cashier, "/api/put", R"({"C":"drafts","I":"d1","D":{"x":1}})", 200, ""},
      {&cashier, "/api/del", R"({"c":"drafts","i":"d1"})", 200, ""},
      {&cashier, "/api/del", R"({"c":"invoices","i":"i1"})", 403, "role"},
      {&cashier, "/api/put", R"({"c":"products","i":"p1"})", 400, "bad"},
      {&cashier, "/api/put", "[1]", 400, "bad"},
      {&cashier, "/api/patch", R"({"c":"products","i":"nope","d":{"a":1}})", 404, "missing"},
      {&cashier, "/api/inc", R"({"c":"products","i":"nope","f":"stock","n":1})", 404, "missing"},
      {&owner, "/api/del", R"({"c":"users","i":"SELF"})", 400, "self"},
      {&owner, "/api/patch", R"({"c":"users","i":"OWNER","d":{"active":false}})", 400, "owner"},
      {&owner, "/api/patch", R"({"c":"users","i":"OWNER","d":{"role":"manager"}})", 400, "owner"},
      {&owner, "/api/put", R"({"c":"users","i":"OWNER","d":{"name":"O","role":"cashier"}})", 400, "owner"},
  };
  // SELF and OWNER are replaced by the owner's id, only at their first occurrence in each body.
  for (const auto& c : cases) {
    std::string body = c.body;
    for (const char* word : {"SELF", "OWNER"}) {
      if (auto at = body.find(word); at != std::string::npos) body.replace(at, std::strlen(word), s.ownerId);
    }
    auto r = s.call(c.route, body, *c.token);
    EXPECT_EQ(r.status, c.status) << c.route << " " << body;
    EXPECT_EQ(jsonField(r.body, "error"), c.kind) << c.route << " " << body << " " << r.body;
  }
}

// Also checks that a client-sent id is dropped, that patches and increments merge into the stored
// record, and that the log holds one add and one edit with only the changed field.
TEST_F(Shop, ReadsAndTheActivityLog) {
  ASSERT_EQ(s.call("/api/put", R"({"c":"products","i":"p1","d":{"name":"Soap","price":10,"id":"zz"}})", cashier).status, 200);
  ASSERT_EQ(s.call("/api/patch", R"({"c":"products","i":"p1","d":{"price":12}})", cashier).status, 200);
  // Incrementing a field the record lacks starts it from zero, so adding 0.1 gives 0.1.
  EXPECT_EQ(s.call("/api/inc", R"({"c":"products","i":"p1","f":"stock","n":0.1})", cashier).body, "{\"v\":0.1}\n");
  EXPECT_EQ(s.call("/api/doc?c=products&i=p1", "", cashier).body,
            "{\"exists\":true,\"doc\":{\"name\":\"Soap\",\"price\":12,\"stock\":0.1}}\n");
  EXPECT_EQ(s.call("/api/doc?c=products&i=p9", "", cashier).body, "{\"exists\":false}\n");

  auto users = s.call("/api/query", R"({"c":"users","orderBy":["name","desc"]})", owner);
  // Neither a query nor a single read of users may expose pinHash or salt.
  EXPECT_EQ(users.body.find("pinHash"), std::string::npos);
  EXPECT_EQ(users.body.find("salt"), std::string::npos);
  EXPECT_EQ(s.call("/api/doc?c=users&i=cas", "", owner).body.find("pinHash"), std::string::npos);

  s.call("/api/put", R"({"c":"orders","i":"o1","d":{"status":"open"}})", cashier);
  s.call("/api/put", R"({"c":"orders","i":"o2","d":{"status":"done"}})", cashier);
  // The malformed condition ["bad"] is skipped, so only the status filter applies and o1 is the
  // only match; the reply also carries the id field.
  auto open = s.call("/api/query", R"({"c":"orders","where":[["status","==","open"],["bad"]]})", cashier);
  EXPECT_EQ(open.body, "[{\"status\":\"open\",\"id\":\"o1\"}]\n");
  EXPECT_EQ(s.call("/api/query", "{", cashier).status, 400);

  EXPECT_EQ(jsonField(s.call("/api/query", R"({"c":"audit"})", manager).body, "message"),
            "Only the owner can see the activity log");
  EXPECT_EQ(s.call("/api/doc?c=audit&i=x", "", manager).status, 403);
  // Filtered to products and sorted by time, the log holds the add from the put and the edit from
  // the patch; the increment leaves no entry.
  auto log = s.call("/api/query", R"({"c":"audit","where":[["c","==","products"]],"orderBy":["at"]})", owner);
  auto recs = parseJson(log.body)->get_array();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(toJson(recs[0].at("op")), "\"add\"");
  EXPECT_EQ(toJson(recs[1].at("changes")), R"({"price":[10,12]})");
  EXPECT_EQ(toJson(recs[1].at("user")), "\"cas\"");
}

// The cashier's token works, then fails with 401 once the owner sets active to false, and a fresh
// login reports nouser.
TEST_F(Shop, BlockingAUserEndsTheirSessionAtTheNextRequest) {
  EXPECT_EQ(s.call("/api/counter", R"({"k":"x"})", cashier).status, 200);
  ASSERT_EQ(s.call("/api/patch", R"({"c":"users","i":"cas","d":{"active":false}})", owner).status, 200);
  EXPECT_EQ(s.call("/api/counter", R"({"k":"x"})", cashier).status, 401);
  EXPECT_EQ(jsonField(s.call("/api/login", R"({"id":"cas","pin":"2222"})", "").body, "error"), "nouser");
}

// Each request uses the current role, so a promotion or demotion changes the answer for a token
// that was already issued.
TEST_F(Shop, ARoleChangeTakesEffectAtTheNextRequest) {
  const char* meta = R"({"c":"meta","i":"settings","d":{"shopName":"A"}})";
  EXPECT_EQ(s.call("/api/put", meta, cashier).status, 403);
  ASSERT_EQ(s.call("/api/patch", R"({"c":"users","i":"cas","d":{"role":"manager"}})", owner).status, 200);
  EXPECT_EQ(s.call("/api/put", meta, cashier).status, 200);
  ASSERT_EQ(s.call("/api/patch", R"({"c":"users","i":"man","d":{"role":"cashier"}})", owner).status, 200);
  EXPECT_EQ(s.call("/api/put", meta, manager).status, 403);
}

// A put that sends pinHash and salt must not replace the stored PIN, so the old PIN still logs in.
TEST_F(Shop, APutOfAUserKeepsThePin) {
  ASSERT_EQ(s.call("/api/put", R"({"c":"users","i":"cas","d":{"name":"Cas","role":"cashier","pinHash":"00","salt":"11"}})", owner).status, 200);
  EXPECT_EQ(s.call("/api/login", R"({"id":"cas","pin":"2222"})", "").status, 200);
  // With a second owner, the first may step down.
  ASSERT_FALSE(s.addUser("own2", "owner").empty());
  EXPECT_EQ(s.call("/api/patch", R"({"c":"users","i":")" + s.ownerId + R"(","d":{"role":"manager"}})", owner).status, 200);
}

// An anonymous state reply carries no user and no PIN fields; a logged-in reply names the user and
// includes the shop name and today's bill count.
TEST_F(Shop, StateForTheLoginScreen) {
  auto anon = s.call("/api/state", "", "");
  EXPECT_EQ(jsonField(anon.body, "me"), "null");
  EXPECT_EQ(jsonField(anon.body, "setup"), "false");
  EXPECT_EQ(jsonField(anon.body, "local"), "true");
  EXPECT_EQ(jsonField(anon.body, "version"), "2.1.0");
  EXPECT_EQ(anon.body.find("pinHash"), std::string::npos);
  s.call("/api/put", R"({"c":"meta","i":"settings","d":{"shopName":"Sri Ganesh Stores"}})", owner);
  auto mine = s.call("/api/state", "", cashier);
  EXPECT_EQ(jsonField(mine.body, "me"), R"({"id":"cas","name":"cas","role":"cashier"})");
  auto w = parseJson(jsonField(mine.body, "welcome"))->get_object();
  EXPECT_EQ(toJson(w.at("shopName")), "\"Sri Ganesh Stores\"");
  EXPECT_EQ(toJson(w.at("todayBills")), "0");
}

// With no users yet, state reports setup as true and an empty user list.
TEST(State, FreshInstall) {
  ShopServer s;
  auto r = s.call("/api/state", "", "");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(jsonField(r.body, "setup"), "true");
  EXPECT_EQ(jsonField(r.body, "me"), "null");
  EXPECT_EQ(jsonField(r.body, "users"), "[]");
}

// Quit needs a manager or owner and a local Host. The local shutdown route refuses a foreign
// Origin, and PIN recovery refuses a foreign Host. Only the final valid call stops the server, and
// wait then sees it exit with 0.
TEST_F(Shop, QuitOnlyForAManagerAtThisComputer) {
  EXPECT_EQ(s.call("/api/quit", "", cashier).status, 403);
  EXPECT_EQ(s.call("/api/quit", "", owner, {{"Host", "shop.example:8770"}}).status, 403);
  EXPECT_EQ(s.call("/api/shutdown-local", "", "", {{"Origin", "http://evil.example"}}).status, 403);
  EXPECT_EQ(s.call("/api/pin-reset", R"({"mode":"recovery","pin":"1234"})", "", {{"Host", "rebound.example"}}).status, 403);
  auto r = s.call("/api/quit", "", manager);
  EXPECT_EQ(r.body, "{\"ok\":true}\n");
  EXPECT_EQ(s.server->wait(5000), 0);
}

// A raw socket lets the test declare a body one byte over 64 MiB (67108865 bytes) yet send only
// its first byte; the server must answer 413 with a JSON error instead of waiting for the rest.
TEST_F(Shop, ABodyOverTheLimitIsRefusedUnread) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(s.port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  std::string head = "POST /api/restore HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Token: " + owner +
                     "\r\nContent-Length: " + std::to_string((64u << 20) + 1) + "\r\n\r\n{";
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, n);
  ::close(fd);
  // The reply must start with the 413 status line, since rfind at position 0 matches only a
  // prefix.
  EXPECT_EQ(out.rfind("HTTP/1.1 413", 0), 0u) << out;
  EXPECT_NE(out.find("application/json"), std::string::npos);
  EXPECT_NE(out.find("\"error\":\"big\""), std::string::npos);
}

}  // namespace
}  // namespace vantorel
