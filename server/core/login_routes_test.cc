/*
 * Tests the login routes and user rules by calling the handlers directly on a TestApp store, with
 * sessions from as() and requests from post(). addUser stores a user whose name is its id, with a
 * hashed PIN. pinIs checks a stored PIN through its hash, so each test checks what actually
 * reached the store.
 */
#include "core/login_routes.h"

#include "core/pins.h"
#include "core/test_app.h"
#include "core/user_rules.h"

namespace vantorel {
namespace {

using testing::as;
using testing::errorKind;
using testing::post;
using testing::TestApp;

void addUser(TestApp& t, const std::string& id, const std::string& role, const std::string& pin,
             bool active = true) {
  std::string salt = newSalt();
  ASSERT_TRUE(t.store().put("users", id,
                            Doc{{"name", id}, {"role", role}, {"active", active}, {"salt", salt},
                                {"pinHash", hashPin(salt, pin)}}));
}

bool pinIs(TestApp& t, const std::string& id, const std::string& pin) {
  return pinMatches(*t.store().Get("users", id), pin);
}

// The hash is 64 characters long and repeats for the same salt and PIN. Changing one salt
// character changes it. A missing or non-string pinHash never matches.
TEST(Pins, HashAndMatch) {
  std::string h = hashPin("0123456789abcdef", "1234");
  EXPECT_EQ(h.size(), 64u);
  EXPECT_EQ(h, hashPin("0123456789abcdef", "1234"));
  EXPECT_NE(h, hashPin("0123456789abcdee", "1234"));
  EXPECT_EQ(randToken().size(), 48u);
  EXPECT_FALSE(pinMatches(Doc{{"salt", "x"}}, "1234"));
  EXPECT_FALSE(pinMatches(Doc{{"salt", "x"}, {"pinHash", 5}}, "1234"));
  EXPECT_TRUE(pinMatches(Doc{{"salt", "x"}, {"pinHash", hashPin("x", "1234")}}, "1234"));
}

TEST(PinChange, Rules) {
  TestApp t;
  addUser(t, "own", "owner", "1111");
  addUser(t, "cas", "cashier", "2222");
  addUser(t, "man", "manager", "3333");
  struct Case {
    Session who;
    const char* body;
    int status;
    const char* kind;
  } cases[] = {
      {as("cas", "cashier"), R"({"userId":"cas","pin":"4444","oldPin":"9999"})", 403, "pin"},
      {as("cas", "cashier"), R"({"userId":"cas","pin":"123"})", 400, "bad"},
      {as("cas", "cashier"), R"({"userId":"nobody","pin":"4444"})", 404, "missing"},
      {as("man", "manager"), R"({"userId":"cas","pin":"4444"})", 403, "role"},
      {as("cas", "cashier"), R"({"userId":"cas","pin":"4444","oldPin":"2222"})", 200, ""},
      {as("own", "owner"), R"({"userId":"own","pin":"5555"})", 200, ""},
      {as("own", "owner"), R"({"USERID":"man","PIN":"6666"})", 200, ""},
  };
  // State carries over between cases. The fifth sets cas to 4444, the sixth own to 5555, and the
  // seventh man to 6666 through upper-case keys, which Body matches in any case; the checks after
  // the loop confirm all three. The third case gives 404 because the lookup comes before the role
  // check.
  for (const auto& c : cases) {
    Response r = pinRoute(t.app, post("/api/pin", c.body), c.who);
    EXPECT_EQ(r.status, c.status) << c.body;
    if (c.status != 200) {
      EXPECT_EQ(errorKind(r), c.kind) << c.body;
    }
  }
  EXPECT_TRUE(pinIs(t, "cas", "4444"));
  EXPECT_TRUE(pinIs(t, "own", "5555"));
  EXPECT_TRUE(pinIs(t, "man", "6666"));
}

// A cashier's own PIN and an inactive owner's both fail on role, not on PIN. All five wrong PINs
// share the key "approve:man", so the sixth try is refused with 429 even with the right PIN.
TEST(PinApproval, ManagerOrOwnerAndTheTenMinuteLimit) {
  TestApp t;
  addUser(t, "man", "manager", "3333");
  addUser(t, "cas", "cashier", "2222");
  addUser(t, "old", "owner", "1111", false);
  Session cashier = as("cas", "cashier");
  EXPECT_EQ(errorKind(pinCheckRoute(t.app, post("/", R"({"id":"cas","pin":"2222"})"), cashier)), "role");
  EXPECT_EQ(errorKind(pinCheckRoute(t.app, post("/", R"({"id":"old","pin":"1111"})"), cashier)), "role");
  Response ok = pinCheckRoute(t.app, post("/", R"({"id":"man","pin":"3333"})"), cashier);
  EXPECT_EQ(ok.body, "{\"ok\":true,\"name\":\"man\"}\n");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(errorKind(pinCheckRoute(t.app, post("/", R"({"id":"man","pin":"0000"})"), cashier)), "pin");
  }
  Response locked = pinCheckRoute(t.app, post("/", R"({"id":"man","pin":"3333"})"), cashier);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(errorKind(locked), "wait");
}

// The rules allow these edits (an empty optional) but remove pinHash and salt from the document in
// place. So storing the edited document still leaves PIN 1111 working, and the patch keeps only
// the name.
TEST(UserRules, PinFieldsNeverComeFromARequest) {
  TestApp t;
  addUser(t, "own", "owner", "1111");
  Doc edit{{"name", "Boss"}, {"role", "owner"}, {"pinHash", "00"}, {"salt", "11"}};
  EXPECT_FALSE(userPutRule(t.app, "own", edit));
  EXPECT_TRUE(t.store().put("users", "own", edit));
  EXPECT_TRUE(pinIs(t, "own", "1111"));

  Doc fresh{{"name", "New"}, {"role", "cashier"}, {"pinHash", hashPin("ab", "1234")}, {"salt", "ab"}};
  EXPECT_FALSE(userPutRule(t.app, "new", fresh));
  EXPECT_FALSE(fresh.contains("pinHash"));
  Doc patch{{"pinHash", "00"}, {"name", "x"}};
  EXPECT_FALSE(userPatchRule(t.app, "own", patch));
  EXPECT_EQ(toJson(patch), R"({"name":"x"})");
}

// With one active owner, demotion by put or by patch and deactivation are all refused with kind
// "owner", while renaming passes. Once a second owner exists, demotion is allowed. Deleting one's
// own account is refused with "self".
TEST(UserRules, TheShopKeepsAnActiveOwner) {
  TestApp t;
  addUser(t, "own", "owner", "1111");
  addUser(t, "cas", "cashier", "2222");
  auto refused = [](const std::optional<Response>& r) { return r && errorKind(*r) == "owner"; };
  Doc demote{{"name", "own"}, {"role", "manager"}};
  EXPECT_TRUE(refused(userPutRule(t.app, "own", demote)));
  Doc block{{"active", false}};
  EXPECT_TRUE(refused(userPatchRule(t.app, "own", block)));
  Doc demoteByPatch{{"role", "cashier"}};
  EXPECT_TRUE(refused(userPatchRule(t.app, "own", demoteByPatch)));
  Doc rename{{"name", "Boss"}};
  EXPECT_FALSE(userPatchRule(t.app, "own", rename));

  addUser(t, "own2", "owner", "3333");
  EXPECT_EQ(ownerCount(t.app), 2);
  Doc demote2{{"name", "own"}, {"role", "manager"}};
  EXPECT_FALSE(userPutRule(t.app, "own", demote2));

  EXPECT_EQ(errorKind(*userDelRule(as("own", "owner"), "own")), "self");
  EXPECT_FALSE(userDelRule(as("own", "owner"), "cas"));
}

// A request from post() passes the local and origin checks here, as the expected "nobackup" kind
// shows, and the PIN stays 1111.
TEST(PinReset, NoRecoveryCodeWithoutOnlineBackup) {
  TestApp t;
  addUser(t, "own", "owner", "1111");
  Response r = pinResetRoute(t.app, post("/api/pin-reset", R"({"mode":"recovery","code":"QZR1-X","pin":"4321"})"));
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(errorKind(r), "nobackup");
  EXPECT_TRUE(pinIs(t, "own", "1111"));
}

// Each case stops at a different check, in the route's order. Owners a and b are active and z is
// not, so no userId gives "which" and userId z gives "missing". A local peer with a non-local Host
// is refused. Localhost with a matching Origin reaches the code check. None of these count against
// the "pinreset" limit, since only kind "code" does.
TEST(PinReset, ChecksBeforeTheCode) {
  TestApp t;
  addUser(t, "b", "owner", "1111");
  addUser(t, "a", "owner", "2222");
  addUser(t, "z", "owner", "3333", false);
  struct Case {
    const char* method;
    const char* remote;
    const char* host;
    const char* origin;
    const char* body;
    int status;
    const char* kind;
  } cases[] = {
      {"GET", "127.0.0.1", "127.0.0.1:8770", "", "{}", 405, "method"},
      {"POST", "192.168.1.5", "127.0.0.1:8770", "", R"({"mode":"recovery","pin":"1234"})", 403, "local"},
      {"POST", "127.0.0.1", "shop.example:8770", "", R"({"mode":"recovery","pin":"1234"})", 403, "local"},
      {"POST", "127.0.0.1", "127.0.0.1:8770", "http://evil.example", R"({"mode":"recovery","pin":"1234"})", 403, "origin"},
      {"POST", "127.0.0.1", "127.0.0.1:8770", "", R"({"mode":"recovery","pin":"12a4"})", 400, "bad"},
      {"POST", "127.0.0.1", "127.0.0.1:8770", "", R"({"mode":"recovery","pin":"123456789"})", 400, "bad"},
      {"POST", "127.0.0.1", "127.0.0.1:8770", "", R"({"mode":"recovery","pin":"1234"})", 400, "which"},
      {"POST", "127.0.0.1", "127.0.0.1:8770", "", R"({"mode":"recovery","pin":"1234","userId":"z"})", 404, "missing"},
      {"POST", "127.0.0.1", "127.0.0.1:8770", "", R"({"mode":"sms","pin":"1234","userId":"a"})", 400, "bad"},
      {"POST", "127.0.0.1", "localhost:8770", "http://localhost:8770", R"({"mode":"recovery","pin":"1234","userId":"a"})", 400, "nobackup"},
  };
  for (const auto& c : cases) {
    Request req = post("/api/pin-reset", c.body);
    req.method = c.method;
    req.remoteAddr = c.remote;
    req.headers["host"] = c.host;
    if (*c.origin) req.headers["origin"] = c.origin;
    Response r = pinResetRoute(t.app, req);
    EXPECT_EQ(r.status, c.status) << c.body << " from " << c.remote << " host " << c.host;
    EXPECT_EQ(errorKind(r), c.kind) << c.body;
  }
}

// The audit record's user is the session label that resetOwnerPin sets, op names the reset and ref
// is the owner's id.
TEST(PinReset, ResettingRecordsWhoDidIt) {
  TestApp t;
  addUser(t, "own", "owner", "1111");
  auto owner = *t.store().Get("users", "own");
  ASSERT_TRUE(resetOwnerPin(t.app, "own", owner, "9876"));
  EXPECT_TRUE(pinIs(t, "own", "9876"));
  auto recs = t.store().Query("audit", {}, "", false, 0);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(toJson(recs[0]["user"]), "\"Owner PIN reset (recovery code)\"");
  EXPECT_EQ(toJson(recs[0]["op"]), R"("pin-reset")");
  EXPECT_EQ(toJson(recs[0]["ref"]), R"("own")");
}

}  // namespace
}  // namespace vantorel
