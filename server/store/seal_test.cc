/*
 * Tests sealing against a key in a temporary data folder that the fixture sets. It covers key
 * creation and permissions, round trips, tampered and foreign texts, replacement of a wrong-sized
 * key, an unreadable key, and eight threads sealing before any key exists.
 */
#include "store/seal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "store/base64.h"
#include "test_util.h"

namespace vantorel {
namespace {

class SealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir.path() + "/data";
    setSealDataDir(data);
  }
  std::string keyPath() const { return data + "/.seal-key"; }
  testutil::TempDir dir;
  std::string data;
};

TEST_F(SealTest, FirstSealCreatesAPrivateKeyAndRoundTrips) {
  // Sealing even an empty text creates the key file, which must be 32 bytes with mode 0600.
  auto empty = seal("");
  ASSERT_TRUE(empty.ok());
  struct stat st;
  ASSERT_EQ(::stat(keyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 32);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(*unseal(*empty), "");
  std::string big(5000, 'x');
  big += "पासवर्ड";
  auto sealed = seal(big);
  EXPECT_EQ(sealed->rfind("ak1:", 0), 0u);
  EXPECT_EQ(*unseal(*sealed), big);
  // A random nonce per call makes two seals of the same text differ.
  EXPECT_NE(*seal("same"), *seal("same"));
}

TEST_F(SealTest, TamperedOrForeignTextsFail) {
  auto sealed = *seal("smtp-password");
  std::string changed = sealed;
  // Position 10 is the seventh Base64 character, which lies inside the nonce, so the tag check
  // fails.
  changed[10] = changed[10] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(unseal(changed).ok());
  EXPECT_EQ(unseal("plain").status().kind(), "unknown");
  // Five decoded bytes is under the 12-byte nonce.
  EXPECT_EQ(unseal("ak1:" + base64Encode("short")).status().kind(), "short");
  EXPECT_FALSE(unseal("ak1:!!!!").ok());
}

TEST_F(SealTest, WrongSizedKeyIsReplacedAndOldSealsStopWorking) {
  auto sealed = *seal("secret");
  testutil::writeAll(keyPath(), std::string(31, 'k'));
  // Opening the 31-byte file replaces it with a new random key, so the old seal no longer
  // authenticates.
  EXPECT_FALSE(unseal(sealed).ok());
  struct stat st;
  ASSERT_EQ(::stat(keyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 32);
  EXPECT_EQ(*unseal(*seal("again")), "again");
}

TEST_F(SealTest, UnreadableKeyIsAnErrorAndIsNotReplaced) {
  if (::geteuid() == 0) {
    // root reads any file: make the key path a folder instead, which no
    // read can get 32 bytes from and no write may replace.
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(keyPath().c_str(), 0700), 0);
  } else {
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    testutil::writeAll(keyPath(), std::string(32, 'k'));
    ::chmod(keyPath().c_str(), 0);
  }
  EXPECT_FALSE(seal("x").ok());
  struct stat st;
  ASSERT_EQ(::stat(keyPath().c_str(), &st), 0);
  if (::geteuid() == 0) EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(SealTest, ConcurrentFirstSealsShareOneKey) {
  std::vector<std::string> sealed(8);
  std::vector<std::thread> threads;
  // Each thread seals before any key exists; every result opening afterwards shows they all used
  // one key.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { sealed[i] = *seal("v" + std::to_string(i)); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(*unseal(sealed[i]), "v" + std::to_string(i));
}

}  // namespace
}  // namespace vantorel
