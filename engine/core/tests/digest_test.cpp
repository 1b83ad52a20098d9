#include <gtest/gtest.h>

#include "engine/core/digest.h"

using namespace engine;

TEST(Digest, Sha256AndSaltedSecrets) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::string a = hash_secret("1234"), b = hash_secret("1234");
  EXPECT_NE(a, b);  // a fresh salt each time
  EXPECT_TRUE(is_secret_digest(a));
  EXPECT_EQ(a.find("1234"), std::string::npos);
  EXPECT_TRUE(verify_secret("1234", a));
  EXPECT_FALSE(verify_secret("1235", a));
  EXPECT_FALSE(verify_secret("", ""));
  // A value not in digest form is compared as text (kept from before digests).
  EXPECT_FALSE(is_secret_digest("sha256$short$abc"));
  EXPECT_TRUE(verify_secret("sha256$short$abc", "sha256$short$abc"));
  EXPECT_TRUE(verify_secret("plain", "plain"));
  EXPECT_FALSE(verify_secret("plai", "plain"));
}
