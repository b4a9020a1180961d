/*
 * Encrypts and decrypts short secrets with AES-256-GCM under a 32-byte key kept in a .seal-key
 * file in the data folder. secretKey finds or creates that key under a process-wide mutex, and
 * createKey writes each new key through a temporary file. seal and unseal each fetch the key, then
 * pack or unpack the nonce, ciphertext and tag behind the "ak1:" prefix. setSealDataDir decides
 * which folder later calls use.
 */
#include "store/seal.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "store/base64.h"
#include "store/paths.h"

namespace vantorel {
namespace {

// Fixed additional data: same everywhere, 17 bytes.
constexpr char kLabel[] = "vantorel-email-v1";
// The label is bound into every tag as additional data, so changing it makes every existing sealed
// text fail to open.
static_assert(sizeof(kLabel) - 1 == 17);
constexpr size_t kKeyLen = 32;
constexpr size_t kNonceLen = 12;
constexpr size_t kTagLen = 16;

std::mutex sealMu;
std::string sealDir;  // Guarded by sealMu

Status sysError(const std::string& what) {
  return Status::error("disk", what + ": " + std::strerror(errno));
}

// Writes a new key through a private temporary file. When no key file exists
// it is linked into place, so of two processes starting at once only one key
// wins and the other reads it; a key of the wrong length is replaced.
Result<std::string> createKey(const std::string& dir, const std::string& path, bool replace) {
  std::string key(kKeyLen, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyLen) != 1) {
    return Status::error("random", "the random source failed");
  }
  std::error_code ec;
  if (!std::filesystem::exists(dir)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return Status::error("disk", "cannot create " + dir + ": " + ec.message());
    ::chmod(dir.c_str(), 0700);
  }
  // The process id in the name keeps two processes from sharing one temporary file; the mutex
  // keeps this process's threads apart.
  std::string tmp = path + ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return sysError("create " + tmp);
  bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
            ::fsync(fd) == 0;
  // Saved so the reported error is the write's, not one from close or unlink.
  int werr = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = werr;
    return sysError("write " + path);
  }
  // link fails with EEXIST when a key file already exists, whereas rename overwrites the
  // wrong-sized one; in both cases the temporary name is then removed.
  int rc = replace ? ::rename(tmp.c_str(), path.c_str()) : ::link(tmp.c_str(), path.c_str());
  int lerr = errno;
  ::unlink(tmp.c_str());
  if (rc != 0) {
    errno = lerr;
    if (!replace && lerr == EEXIST) return Status::error("again", "key appeared");
    return sysError("write " + path);
  }
  return key;
}

}  // namespace

void setSealDataDir(const std::string& dir) {
  std::lock_guard lock(sealMu);
  sealDir = dir;
}

Result<std::string> secretKey() {
  std::lock_guard lock(sealMu);
  std::string dir = sealDir.empty() ? defaultDataDir() : sealDir;
  std::string path = dir + "/.seal-key";
  // Three attempts cover another process creating the key between the open and the link: the retry
  // then reads that process's key.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) return sysError("read " + path);
    if (fd >= 0) {
      // One byte more than a key is read so a longer file is noticed: a 40-byte file gives total
      // 33, not 32, and is replaced.
      std::string key(kKeyLen + 1, '\0');
      ssize_t n = 0, total = 0;
      while ((n = ::read(fd, key.data() + total, key.size() - total)) > 0) total += n;
      int rerr = errno;
      ::close(fd);
      if (n < 0) {
        errno = rerr;
        return sysError("read " + path);
      }
      if (total == static_cast<ssize_t>(kKeyLen)) return key.substr(0, kKeyLen);
      auto made = createKey(dir, path, true);
      return made;
    }
    auto made = createKey(dir, path, false);
    if (made || made.status().kind() != "again") return made;
  }
  return Status::error("disk", "cannot create " + path);
}

Result<std::string> seal(const std::string& plain) {
  auto key = secretKey();
  if (!key) return key.status();
  unsigned char nonce[kNonceLen];
  if (RAND_bytes(nonce, kNonceLen) != 1) return Status::error("random", "the random source failed");
  // GCM ciphertext has the plaintext's length, so sealing "abc" fills 12 + 3 + 16 = 31 bytes,
  // which Base64 writes as 44 characters after the prefix.
  std::string out(kNonceLen + plain.size() + kTagLen, '\0');
  std::memcpy(out.data(), nonce, kNonceLen);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, fin = 0;
  auto* ct = reinterpret_cast<unsigned char*>(out.data() + kNonceLen);
  // The update with a null output feeds kLabel as additional data, and it must come before the
  // plaintext.
  bool ok = ctx &&
            EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                               reinterpret_cast<const unsigned char*>(key->data()), nonce) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kLabel),
                              sizeof(kLabel) - 1) == 1 &&
            EVP_EncryptUpdate(ctx, ct, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, ct + len, &fin) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, ct + plain.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return Status::error("cipher", "sealing failed");
  return "ak1:" + base64Encode(out);
}

Result<std::string> unseal(const std::string& sealed) {
  if (sealed.rfind("ak1:", 0) != 0) return Status::error("unknown", "unknown");
  auto raw = base64Decode(std::string_view(sealed).substr(4));
  if (!raw) return raw.status();
  if (raw->size() < kNonceLen) return Status::error("short", "short");
  // Texts of 12 to 27 bytes hold a nonce but leave no room for a tag, and are reported as an
  // authentication failure.
  if (raw->size() < kNonceLen + kTagLen) {
    return Status::error("auth", "cipher: message authentication failed");
  }
  auto key = secretKey();
  if (!key) return key.status();
  size_t ctLen = raw->size() - kNonceLen - kTagLen;
  auto* bytes = reinterpret_cast<unsigned char*>(raw->data());
  std::string plain(ctLen, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, fin = 0;
  auto* pt = reinterpret_cast<unsigned char*>(plain.data());
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                               reinterpret_cast<const unsigned char*>(key->data()), bytes) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kLabel),
                              sizeof(kLabel) - 1) == 1 &&
            EVP_DecryptUpdate(ctx, pt, &len, bytes + kNonceLen, static_cast<int>(ctLen)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, bytes + kNonceLen + ctLen) == 1 &&
            EVP_DecryptFinal_ex(ctx, pt + len, &fin) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // A wrong key, a changed label or an altered byte all end here as the same auth error, because
  // the tag check in the final step fails.
  if (!ok) return Status::error("auth", "cipher: message authentication failed");
  return plain;
}

}  // namespace vantorel
