/*
 * Checks that parsed numbers print back in JavaScript form, that strings, escapes and key order
 * survive a parse and print unchanged, and that deep nesting, bad UTF-8, trailing text and empty
 * input are refused.
 */
#include "store/json.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(JsonNumbers, PrintAsJavaScriptDoes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"5", "5"},           {"5.0", "5"},         {"0.3", "0.3"},       {"12.5", "12.5"},
      {"-0.01", "-0.01"},   {"1e21", "1e+21"},    {"1e+21", "1e+21"},   {"123e18", "123000000000000000000"},
      {"1.5e-7", "1.5e-7"}, {"0.000001", "0.000001"}, {"-0.0", "0"},    {"1.25E1", "12.5"},
      {"100", "100"},       {"0.1", "0.1"},       {"9007199254740993", "9007199254740992"},
      {"1e300", "1e+300"},  {"2.5e-300", "2.5e-300"}, {"-123456.789", "-123456.789"},
  };
  // Examples: 123e18 is below 1e21, so it prints as plain digits; 9007199254740993 has no exact
  // double and rounds to 9007199254740992; -0.0 prints as 0.
  for (const auto& c : cases) {
    auto v = parseJson(c.in);
    ASSERT_TRUE(v.ok()) << c.in;
    EXPECT_EQ(toJson(*v), c.out) << c.in;
  }
  std::string sum;
  // This is the shortest text that reads back as the same double, and here it needs seventeen
  // significant digits.
  appendJsNumber(sum, 0.1 + 0.2);
  EXPECT_EQ(sum, "0.30000000000000004");
}

TEST(JsonText, RoundTripsStringsAndStructure) {
  std::string text = R"({"a":[1,"x\"y\\z\n\u0001",true,null,{}],"नाम":"साबुन ₹"})";
  auto v = parseJson(text);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(toJson(*v), text);
}

TEST(JsonParse, RefusesHostileInputCleanly) {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  EXPECT_FALSE(parseJson(deep).ok());
  EXPECT_FALSE(parseJson("{\"a\":\"\xff\xfe\"}").ok());  // invalid UTF-8
  EXPECT_FALSE(parseJson("{\"a\":1} trailing").ok());
  EXPECT_FALSE(parseJson("").ok());
  // One level under the limit must still parse.
  std::string fine(kMaxJsonDepth - 1, '[');
  fine += std::string(kMaxJsonDepth - 1, ']');
  EXPECT_TRUE(parseJson(fine).ok());
}

}  // namespace
}  // namespace vantorel
