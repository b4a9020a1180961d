/*
 * Parses JSON into boost::json values with a depth limit, and writes values back as compact text
 * whose numbers read the way JavaScript prints them. Parsing runs boost's basic_parser with
 * PreciseHandler, which pushes each event onto a value_stack and reparses decimal numbers exactly.
 * Output goes through appendJson, which recurses into arrays and objects, handles each scalar
 * kind, and uses appendJsNumber and appendJsonString.
 */
#include "store/json.h"

#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantorel {

namespace {

// Builds values as boost::json's own parser does, but turns every number
// with a fraction or exponent into the correctly rounded double (the stock
// parser can be off by one unit in the last place, which would make stored
// numbers drift each time they are read back).
struct PreciseHandler {
  // The parser requires these limits; they are set to the container maxima, so only max_depth
  // restricts input.
  static constexpr std::size_t max_object_size = json::object::max_size();
  static constexpr std::size_t max_array_size = json::array::max_size();
  static constexpr std::size_t max_key_size = json::string::max_size();
  static constexpr std::size_t max_string_size = json::string::max_size();

  json::value_stack st;
  // Gathers a number's text while it arrives in pieces, so on_double can reparse all of it.
  std::string number;

  using ec_t = boost::system::error_code;
  bool on_document_begin(ec_t&) { return true; }
  bool on_document_end(ec_t&) { return true; }
  bool on_object_begin(ec_t&) { return true; }
  bool on_object_end(std::size_t n, ec_t&) { st.push_object(n); return true; }
  bool on_array_begin(ec_t&) { return true; }
  bool on_array_end(std::size_t n, ec_t&) { st.push_array(n); return true; }
  bool on_key_part(json::string_view s, std::size_t, ec_t&) { st.push_chars(s); return true; }
  bool on_key(json::string_view s, std::size_t, ec_t&) { st.push_key(s); return true; }
  bool on_string_part(json::string_view s, std::size_t, ec_t&) { st.push_chars(s); return true; }
  bool on_string(json::string_view s, std::size_t, ec_t&) { st.push_string(s); return true; }
  bool on_number_part(json::string_view s, ec_t&) { number.append(s.data(), s.size()); return true; }
  // An integer ends any pending text, so that text must not leak into the next number.
  bool on_int64(std::int64_t i, json::string_view, ec_t&) { number.clear(); st.push_int64(i); return true; }
  bool on_uint64(std::uint64_t u, json::string_view, ec_t&) { number.clear(); st.push_uint64(u); return true; }
  bool on_double(double d, json::string_view s, ec_t&) {
    number.append(s.data(), s.size());
    double exact = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), exact);
    // The parser's value is kept when from_chars fails (for example on "1e400", out of range) or
    // stops early.
    if (res.ec == std::errc() && res.ptr == number.data() + number.size()) d = exact;
    number.clear();
    st.push_double(d);
    return true;
  }
  bool on_bool(bool b, ec_t&) { st.push_bool(b); return true; }
  bool on_null(ec_t&) { st.push_null(); return true; }
  bool on_comment_part(json::string_view, ec_t&) { return true; }
  bool on_comment(json::string_view, ec_t&) { return true; }
};

}  // namespace

Result<json::value> parseJsonDepth(std::string_view text, int maxDepth) {
  json::parse_options opt;
  opt.max_depth = static_cast<std::size_t>(maxDepth);
  json::basic_parser<PreciseHandler> p(opt);
  // The stack must be reset before the first push.
  p.handler().st.reset();
  boost::system::error_code ec;
  // more=false hands over the whole text as the complete document.
  std::size_t n = p.write_some(false, text.data(), text.size(), ec);
  // Stopping before the end means text follows the value; that counts as an error.
  if (!ec && n < text.size()) ec = json::error::extra_data;
  if (ec) return Status::error("bad", ec.message());
  return p.handler().st.release();
}

Result<json::value> parseJson(std::string_view text) { return parseJsonDepth(text, kMaxJsonDepth); }

void appendJsNumber(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // Also catches -0, which prints as "0" as in JavaScript.
  if (d == 0) {
    out += '0';
    return;
  }
  // Shortest round-trip digits in scientific form, then laid out by the
  // rules of Number.prototype.toString.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, res.ptr - buf);
  bool neg = false;
  if (!sci.empty() && sci[0] == '-') {
    neg = true;
    sci.remove_prefix(1);
  }
  size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // atoi reads signed exponents such as "+03" or "-06".
  int exp10 = std::atoi(std::string(sci.substr(epos + 1)).c_str());
  int k = static_cast<int>(digits.size());
  int n = exp10 + 1;
  if (neg) out += '-';
  // k is the number of digits and n the position of the decimal point. 1234.5 gives digits
  // "12345", k=5 and n=4, so the second branch prints "1234.5"; 100 gives "1", k=1 and n=3, which
  // prints "100"; 1e21 has n=22 and prints "1e+21"; 0.000001 has n=-5 and prints "0.000001", while
  // 1e-7 has n=-6 and prints "1e-7".
  if (k <= n && n <= 21) {
    out += digits;
    out.append(n - k, '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, n);
    out += '.';
    out.append(digits, n);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(-n, '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += (n - 1 >= 0) ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
}

void appendJsonString(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  // Bytes are taken as unsigned, so bytes of 0x80 and above are copied unchanged instead of
  // testing as control characters.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void appendJson(std::string& out, const json::value& v) {
  switch (v.kind()) {
    case json::kind::null: out += "null"; break;
    case json::kind::bool_: out += v.get_bool() ? "true" : "false"; break;
    case json::kind::int64: {
      std::int64_t i = v.get_int64();
      // Beyond 2^53 JavaScript would hold the nearest double.
      if (i > (1LL << 53) || i < -(1LL << 53)) appendJsNumber(out, static_cast<double>(i));
      else out += std::to_string(i);
      break;
    }
    // Every uint64 goes through a double, so values above 2^53 lose precision here too.
    case json::kind::uint64: appendJsNumber(out, static_cast<double>(v.get_uint64())); break;
    case json::kind::double_: appendJsNumber(out, v.get_double()); break;
    case json::kind::string: appendJsonString(out, v.get_string()); break;
    case json::kind::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v.get_array()) {
        if (!first) out += ',';
        first = false;
        appendJson(out, e);
      }
      out += ']';
      break;
    }
    case json::kind::object: {
      out += '{';
      bool first = true;
      for (const auto& kv : v.get_object()) {
        if (!first) out += ',';
        first = false;
        appendJsonString(out, kv.key());
        out += ':';
        appendJson(out, kv.value());
      }
      out += '}';
      break;
    }
  }
}

std::string toJson(const json::value& v) {
  std::string out;
  appendJson(out, v);
  return out;
}

// All three numeric kinds count; for any other kind it returns false and leaves out unchanged.
bool jsonNumber(const json::value& v, double& out) {
  switch (v.kind()) {
    case json::kind::double_: out = v.get_double(); return true;
    case json::kind::int64: out = static_cast<double>(v.get_int64()); return true;
    case json::kind::uint64: out = static_cast<double>(v.get_uint64()); return true;
    default: return false;
  }
}

}  // namespace vantorel
