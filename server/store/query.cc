/*
 * Implements the value rules behind queries. Numbers compare numerically, strings byte by byte,
 * and other mixes through a text form. JSON null and an absent field both count as no value. match
 * dispatches each operator to equal or compare, and effectiveLimit clamps result counts.
 */
#include "store/query.h"

#include <cstring>

namespace vantorel {
namespace {

bool hasValue(const json::value* v) { return v && !v->is_null(); }

std::string textForm(const json::value& v) {
  switch (v.kind()) {
    case json::kind::string: return std::string(v.get_string());
    case json::kind::bool_: return v.get_bool() ? "true" : "false";
    // Numbers, arrays, objects and null use their JSON text, so 10 against "9" compares "10" with
    // "9" and comes out smaller.
    default: return toJson(v);
  }
}

}  // namespace

std::pair<double, bool> toNum(const json::value* v) {
  double d = 0;
  if (v && jsonNumber(*v, d)) return {d, true};
  return {0, false};
}

bool equal(const json::value* a, const json::value* b) {
  // Two valueless sides count as equal, so an absent field is == null, and != null fails for it.
  if (!hasValue(a)) return !hasValue(b);
  if (!hasValue(b)) return false;
  auto [an, aIsNum] = toNum(a);
  if (aIsNum) {
    auto [bn, bIsNum] = toNum(b);
    return bIsNum && an == bn;
  }
  if (a->is_string()) return b->is_string() && a->get_string() == b->get_string();
  if (a->is_bool()) return b->is_bool() && a->get_bool() == b->get_bool();
  return false;
}

int compare(const json::value& a, const json::value& b) {
  auto [an, aIsNum] = toNum(&a);
  auto [bn, bIsNum] = toNum(&b);
  if (aIsNum && bIsNum) return an < bn ? -1 : (an > bn ? 1 : 0);
  if (a.is_string() && b.is_string()) {
    int c = a.get_string().subview().compare(b.get_string().subview());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  int c = textForm(a).compare(textForm(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool match(const json::value* fieldValue, const std::string& op, const json::value& value) {
  if (op == "==") return equal(fieldValue, &value);
  if (op == "!=") return !equal(fieldValue, &value);
  if (op == "array-contains") {
    if (!fieldValue || !fieldValue->is_array()) return false;
    for (const auto& e : fieldValue->get_array()) {
      if (equal(&e, &value)) return true;
    }
    return false;
  }
  // Ordering operators never match a missing or null field, whatever the value.
  if (!hasValue(fieldValue)) return false;
  if (op == "<") return compare(*fieldValue, value) < 0;
  if (op == "<=") return compare(*fieldValue, value) <= 0;
  if (op == ">") return compare(*fieldValue, value) > 0;
  if (op == ">=") return compare(*fieldValue, value) >= 0;
  return false;
}

// Examples: 3 stays 3, while 0, -1 and 9000 all become 5000.
int effectiveLimit(long long limit) {
  return (limit >= 1 && limit <= 5000) ? static_cast<int>(limit) : 5000;
}

}  // namespace vantorel
