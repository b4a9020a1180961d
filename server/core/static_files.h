// The browser client, compiled into the executable and served from memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/http.h"

namespace vantorel {

struct EmbeddedFile {
  const char* path;  // relative to web/, for example "index.html"
  std::string_view data;
};

// Generated at build time from the web/ folder.
const std::vector<EmbeddedFile>& embeddedFiles();

// "/" serves index.html; a missing file is 404.
Response serveStatic(const Request& req);

}  // namespace vantorel
