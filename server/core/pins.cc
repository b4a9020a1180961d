/*
 * Makes random tokens and salts from OpenSSL's random source and hashes PINs with SHA-256, all
 * returned as lowercase hex through one shared helper. newSalt keeps the first 16 digits of a
 * token, so a salt carries 8 random bytes. pinMatches rebuilds the hash from the user's stored
 * salt with hashPin and compares it with the stored pinHash in constant time.
 */
#include "core/pins.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace vantorel {
namespace {

constexpr std::string_view kPinLabel = "vtpin1|";

// Each byte becomes two digits, high half first: 0xA7 gives "a7", so n bytes give 2n characters.
std::string hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

}  // namespace

std::string randToken() {
  unsigned char b[24];
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("random source failed");
  return hex(b, sizeof b);
}

std::string newSalt() { return randToken().substr(0, 16); }

std::string hashPin(std::string_view salt, std::string_view pin) {
  std::string input;
  // The '|' keeps salt and PIN apart, so salt "ab" with PIN "1" and salt "a" with PIN "b1" hash
  // different inputs.
  input.reserve(kPinLabel.size() + salt.size() + 1 + pin.size());
  input += kPinLabel;
  input += salt;
  input += '|';
  input += pin;
  unsigned char md[32];
  unsigned int len = 0;
  EVP_Digest(input.data(), input.size(), md, &len, EVP_sha256(), nullptr);
  return hex(md, 32);
}

bool pinMatches(const json::object& user, std::string_view pin) {
  const json::value* salt = user.if_contains("salt");
  const json::value* stored = user.if_contains("pinHash");
  std::string saltText = salt && salt->is_string() ? std::string(salt->get_string()) : std::string();
  // Hash even when there is nothing to compare with, so that the time taken
  // tells nothing about the user.
  std::string typed = hashPin(saltText, pin);
  if (!stored || !stored->is_string()) return false;
  std::string_view want = stored->get_string();
  // CRYPTO_memcmp needs equal lengths, so a stored hash of any other length fails here before the
  // timed comparison.
  if (want.size() != typed.size()) return false;
  return CRYPTO_memcmp(want.data(), typed.data(), typed.size()) == 0;
}

}  // namespace vantorel
