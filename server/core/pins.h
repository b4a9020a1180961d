// PIN hashes and random tokens.
#pragma once

#include <string>
#include <string_view>

#include "store/json.h"

namespace vantorel {

// 24 bytes from the system's cryptographic random source as 48 lowercase
// hexadecimal digits. Aborts the request (throws) if the source fails.
std::string randToken();
// The first 16 digits of a fresh token.
std::string newSalt();
// SHA-256 of the fixed label, the salt, "|" and the PIN as typed, as 64
// lowercase hexadecimal digits.
std::string hashPin(std::string_view salt, std::string_view pin);
// True when pin hashed with the user's salt equals the stored pinHash. A
// user without a text pinHash never matches. Takes the same time whichever
// character differs.
bool pinMatches(const json::object& user, std::string_view pin);

}  // namespace vantorel
