/*
 * Makes and checks salted SHA-256 digests of secrets. hash_secret draws a salt and writes prefix,
 * salt and digest as one text; verify_secret takes the salt back out of that text, hashes the
 * candidate the same way and compares. Both must join salt and secret identically, or stored
 * values stop matching.
 */
#include "engine/core/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <random>

namespace engine {

namespace {

constexpr std::string_view kPrefix = "sha256$";
constexpr size_t kSaltBytes = 16;

std::string hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[p[i] >> 4];
    out[2 * i + 1] = digits[p[i] & 15];
  }
  return out;
}

// Accepts lower case only, because that is what hex writes.
bool is_hex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Compares without stopping at the first difference.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  // OR gathers every differing bit in d, so d stays 0 only if all bytes are equal.
  for (size_t i = 0; i < a.size(); ++i) d |= (unsigned char)(a[i] ^ b[i]);
  return d == 0;
}

}  // namespace

std::string sha256_hex(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md.data(), &len, EVP_sha256(), nullptr);
  return hex(md.data(), len);
}

std::string hash_secret(std::string_view secret) {
  std::array<unsigned char, kSaltBytes> salt{};
  // RAND_bytes returns 1 on success; otherwise the salt is drawn from std::random_device.
  if (RAND_bytes(salt.data(), (int)salt.size()) != 1) {
    std::random_device rd;
    for (auto& b : salt) b = (unsigned char)rd();
  }
  std::string s = hex(salt.data(), salt.size());
  // The salt enters the hash as its 32 hex characters, not as the 16 raw bytes.
  return std::string(kPrefix) + s + "$" + sha256_hex(s + std::string(secret));
}

bool is_secret_digest(std::string_view stored) {
  if (stored.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string_view rest = stored.substr(kPrefix.size());
  size_t d = rest.find('$');
  // The '$' must stand at index 32 and be followed by 64 digits, so the whole text has 7 + 32 + 1
  // + 64 = 104 characters. If there is no '$', d is npos and the first comparison fails.
  return d == kSaltBytes * 2 && rest.size() == d + 1 + 64 && is_hex(rest.substr(0, d)) && is_hex(rest.substr(d + 1));
}

bool verify_secret(std::string_view secret, std::string_view stored) {
  if (stored.empty()) return false;
  if (!is_secret_digest(stored)) return same(secret, stored);
  // The form is already checked, so these fixed offsets are in range.
  std::string_view rest = stored.substr(kPrefix.size());
  std::string salt(rest.substr(0, kSaltBytes * 2));
  return same(sha256_hex(salt + std::string(secret)), rest.substr(kSaltBytes * 2 + 1));
}

}  // namespace engine
