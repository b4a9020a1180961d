// JSON text in and out. Numbers are written the way JavaScript prints them
// (5, 0.3, -0.01, 1e+21), because the browser client and every file format
// built from stored money depend on that exact form.
#pragma once

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "store/status.h"

namespace vantorel {

namespace json = boost::json;

// Nesting deeper than this is refused: no shop record comes close, and the
// limit keeps hostile input from exhausting the stack later on.
constexpr int kMaxJsonDepth = 512;

// Parses one JSON text; invalid UTF-8, trailing garbage and excessive nesting
// are errors whose message is the parser's text.
Result<json::value> parseJson(std::string_view text);
// The same with another nesting limit (stored files add a few levels).
Result<json::value> parseJsonDepth(std::string_view text, int maxDepth);
// Nesting allowed in the store's own files: a document plus its framing.
constexpr int kMaxFileDepth = kMaxJsonDepth + 16;

// Serialises without spaces; object keys keep their order.
std::string toJson(const json::value& v);
void appendJson(std::string& out, const json::value& v);
void appendJsonString(std::string& out, std::string_view s);

// A number as JavaScript's String(n) writes it; NaN and infinities as null.
void appendJsNumber(std::string& out, double d);

// Numeric view of a JSON value: true for numbers of any stored kind.
bool jsonNumber(const json::value& v, double& out);

}  // namespace vantorel
