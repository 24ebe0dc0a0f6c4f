/*
 * Seals and opens byte strings with AES-256-GCM under a 32-byte secret, through OpenSSL's EVP
 * calls. Sealing lays version, IV, ciphertext and tag into one buffer and opening reads them from
 * the same offsets, so the two must change together. The protect and unprotect pair adds a fixed
 * associated text and accepts only blobs of the key blob size. No state is kept between calls, and
 * refusals leave as HostError.
 */
#include "host/secret_sealing.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <string>

#include "host/key_protection.h"

namespace host {

namespace {

constexpr unsigned char kVersion = 1;
constexpr int kIvSize = 12;
constexpr int kTagSize = 16;

// Owning the context this way frees it on the throwing paths too.
struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

[[noreturn]] void refuse(const std::string& reason) {
    throw HostError(kSecretServicePrefix + reason);
}

void requireSecret(const std::vector<unsigned char>& secret) {
    if (secret.size() != kUserSecretSize) refuse("the user's secret has the wrong length");
}

const unsigned char* bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

std::vector<unsigned char> sealWithSecret(const std::vector<unsigned char>& secret,
                                          const std::vector<unsigned char>& data,
                                          std::string_view associated) {
    requireSecret(secret);
    // GCM does not pad, so the ciphertext is as long as the data: 100 bytes seal to 1 + 12 + 100 +
    // 16 = 129.
    std::vector<unsigned char> out(1 + kIvSize + data.size() + kTagSize);
    out[0] = kVersion;
    unsigned char* iv = out.data() + 1;
    unsigned char* body = iv + kIvSize;
    // The IV must be new for each seal, since repeating one under the same secret breaks GCM.
    // Sealing the same data twice therefore gives different bytes.
    if (RAND_bytes(iv, kIvSize) != 1) refuse("no random bytes");
    Context c(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The null output pointer feeds in the associated text, which is authenticated but not stored.
    // The tag exists only after the final step, so it is fetched last.
    if (!c || EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, secret.data(), iv) != 1 ||
        EVP_EncryptUpdate(c.get(), nullptr, &length, bytes(associated), static_cast<int>(associated.size())) != 1 ||
        EVP_EncryptUpdate(c.get(), body, &length, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(c.get(), body + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + data.size()) != 1) {
        refuse("sealing failed");
    }
    return out;
}

std::vector<unsigned char> openWithSecret(const std::vector<unsigned char>& secret,
                                          const std::vector<unsigned char>& sealed,
                                          std::string_view associated) {
    requireSecret(secret);
    // The length is tested first, so an empty input never reaches sealed[0]. The shortest accepted
    // form is 29 bytes, around an empty ciphertext.
    if (sealed.size() < static_cast<std::size_t>(1 + kIvSize + kTagSize) || sealed[0] != kVersion) {
        refuse("the protected key is damaged");
    }
    const unsigned char* iv = sealed.data() + 1;
    const unsigned char* body = iv + kIvSize;
    const std::size_t bodySize = sealed.size() - 1 - kIvSize - kTagSize;
    std::vector<unsigned char> plain(bodySize);
    std::vector<unsigned char> tag(body + bodySize, body + bodySize + kTagSize);
    Context c(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The tag has to be set before the final step, which compares it. A wrong secret, another
    // associated text or a changed byte all end in the same refusal.
    if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, secret.data(), iv) != 1 ||
        EVP_DecryptUpdate(c.get(), nullptr, &length, bytes(associated), static_cast<int>(associated.size())) != 1 ||
        EVP_DecryptUpdate(c.get(), plain.data(), &length, body, static_cast<int>(bodySize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.get(), plain.data() + length, &finalLength) != 1) {
        // These bytes were decrypted but not authenticated, so they are wiped before the throw.
        OPENSSL_cleanse(plain.data(), plain.size());
        refuse("the protected key does not open with this user's secret");
    }
    return plain;
}

std::vector<unsigned char> protectWithSecret(const std::vector<unsigned char>& secret,
                                             const std::vector<unsigned char>& data) {
    if (data.size() != kKeyBlobSize) throw HostError(kInvalidKeyText);
    return sealWithSecret(secret, data, std::string_view(kKeyEntropy, kKeyEntropySize));
}

std::vector<unsigned char> unprotectWithSecret(const std::vector<unsigned char>& secret,
                                               const std::vector<unsigned char>& data) {
    std::vector<unsigned char> blob = openWithSecret(secret, data, std::string_view(kKeyEntropy, kKeyEntropySize));
    // A blob can authenticate and still have the wrong size, because sealWithSecret takes any
    // length.
    if (blob.size() != kKeyBlobSize) {
        OPENSSL_cleanse(blob.data(), blob.size());
        throw HostError(kInvalidKeyText);
    }
    return blob;
}

}  // namespace host
