// Sealing of secrets kept in settings files: AES-256-GCM under a key that
// exists only on this computer (.seal-key in the data folder). A sealed text
// is "ak1:" + Base64(nonce(12) ‖ ciphertext ‖ tag(16)).
#pragma once

#include <string>

#include "store/status.h"

namespace vantorel {

// The data folder whose .seal-key is used; set once at start-up. Until then
// the default data folder is used.
void setSealDataDir(const std::string& dir);

// The 32-byte key. A missing key file, or one of another length, is replaced
// by a new random key; any other read failure is returned and nothing written.
Result<std::string> secretKey();

Result<std::string> seal(const std::string& plain);
// Errors: "unknown" without the prefix, the Base64 error, "short" under 12
// bytes, "auth" when key, label or bytes do not match.
Result<std::string> unseal(const std::string& sealed);

}  // namespace vantorel
