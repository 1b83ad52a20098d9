#pragma once
// One-way digests of secrets (key codes and the like): SHA-256 from the system's crypto
// library, with a random salt per stored value, so equal secrets store differently and the
// stored text does not give the secret back.
#include <string>
#include <string_view>

namespace engine {

// Lower-case hex SHA-256 of `data`.
std::string sha256_hex(std::string_view data);

// "sha256$<salt hex>$<digest hex of salt + secret>", with a fresh 16-byte salt.
std::string hash_secret(std::string_view secret);
// Whether `stored` is in the form hash_secret writes.
bool is_secret_digest(std::string_view stored);
// Whether `secret` matches `stored`: through the digest when `stored` is in digest form, else as
// exact text (values stored before digests were kept). An empty `stored` matches nothing.
bool verify_secret(std::string_view secret, std::string_view stored);

}  // namespace engine
