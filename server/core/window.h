// Opening the app window: a Chromium-family browser in app mode with its own
// profile folder, else the desktop's default browser.
#pragma once

#include <string>

namespace vantorel {

// Starts the browser and does not wait for it. Failing to start any browser
// is not reported.
void openWindow(const std::string& url, const std::string& profileFolder, bool silentPrinting);

}  // namespace vantorel
