// Small text helpers of the print subsystem.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// Without leading and trailing white space.
std::string trimSpace(std::string_view s);
std::string toLowerAscii(std::string_view s);

}  // namespace vantorel
