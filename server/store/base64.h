// Standard Base64 with padding (RFC 4648 section 4).
#pragma once

#include <string>
#include <string_view>

#include "store/status.h"

namespace vantorel {

std::string base64Encode(std::string_view bytes);
// Strict: the length must be a multiple of four and every character valid.
Result<std::string> base64Decode(std::string_view text);

}  // namespace vantorel
