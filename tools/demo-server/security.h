#pragma once
// Secrets never reach the database in the clear: passwords and PINs are kept as
// salted PBKDF2 digests, tokens and pickup codes as SHA-256 digests.

#include <string>

namespace demo {

constexpr int kSecretIterations = 20000;

struct HashedSecret {
    std::string salt;  // hex
    std::string hash;  // hex
    int iterations = kSecretIterations;
};

std::string randomHex(int bytes);
std::string sha256Hex(const std::string& text);
HashedSecret hashSecret(const std::string& secret);
bool verifySecret(const std::string& secret, const HashedSecret& stored);
// Constant-time comparison of two texts of any length.
bool sameText(const std::string& a, const std::string& b);

}  // namespace demo
