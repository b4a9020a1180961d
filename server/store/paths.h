// Where the program keeps its data by default.
#pragma once

#include <string>

namespace vantorel {

// The folder .vantorel in the user's home folder.
std::string defaultDataDir();

}  // namespace vantorel
