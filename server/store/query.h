// Conditions on stored documents, and the comparison rules that queries,
// sorting and the client's filters share.
#pragma once

#include <string>
#include <utility>

#include "store/json.h"

namespace vantorel {

// One condition of a query: top-level field F, operator Op, value V.
struct Where {
  std::string F;
  std::string Op;
  json::value V;
};

// A value counts as a number only when it is a JSON number; "5" is not.
std::pair<double, bool> toNum(const json::value* v);

// "No value" is a null pointer or a JSON null. Numbers equal numerically,
// strings and booleans by content; arrays and objects never equal anything.
bool equal(const json::value* a, const json::value* b);

// -1, 0 or +1: numerically when both are numbers, otherwise by their text
// forms compared byte by byte (so "YYYY-MM-DD" days sort in calendar order).
int compare(const json::value& a, const json::value& b);

// Operators "==", "!=", "array-contains", "<", "<=", ">", ">="; any other
// text never matches.
bool match(const json::value* fieldValue, const std::string& op, const json::value& value);

// The first 5000 for any limit outside 1..5000.
int effectiveLimit(long long limit);

}  // namespace vantorel
