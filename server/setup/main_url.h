// The main computer's address as a further counter or the setup wizard
// takes it from the user.
#pragma once

#include <string>

#include "store/status.h"

namespace vantorel {

// "192.168.1.20" → "http://192.168.1.20:8770/"; a port after ":" is kept.
Result<std::string> normMainURL(const std::string& address);

}  // namespace vantorel
