/*
 * Turns passwords, PINs and other texts into hex digests and compares them, with OpenSSL doing the
 * cryptography. hashSecret draws a salt and derives a key; verifySecret repeats that derivation
 * with the stored salt and iteration count, then compares the two hex texts. An OpenSSL failure
 * becomes a runtime_error, so no partly filled buffer is returned.
 */
#include "security.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace demo {

namespace {
std::string toHex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

// The salt goes in as its hex characters, not as the bytes they encode, so 16 random bytes count
// as 32 characters.
std::string pbkdf2Hex(const std::string& secret, const std::string& salt, int iterations) {
    unsigned char key[32];
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), sizeof key, key) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return toHex(key, sizeof key);
}
}  // namespace

std::string randomHex(int bytes) {
    std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
    if (RAND_bytes(buffer.data(), bytes) != 1) throw std::runtime_error("no random bytes");
    return toHex(buffer.data(), buffer.size());
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return toHex(digest, length);
}

HashedSecret hashSecret(const std::string& secret) {
    HashedSecret out;
    out.salt = randomHex(16);
    out.hash = pbkdf2Hex(secret, out.salt, out.iterations);
    return out;
}

bool verifySecret(const std::string& secret, const HashedSecret& stored) {
    // A record without a hash or a positive count matches no secret.
    if (stored.hash.empty() || stored.iterations <= 0) return false;
    return sameText(pbkdf2Hex(secret, stored.salt, stored.iterations), stored.hash);
}

// Unequal lengths return at once, which keeps CRYPTO_memcmp inside both buffers.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace demo
