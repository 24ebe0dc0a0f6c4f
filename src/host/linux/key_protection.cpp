// Key protection on Linux: the blob is sealed with a random per-user secret
// kept by the user's Secret Service (the desktop keyring). Where no Secret
// Service answers, both commands fail; the local store then keeps the key
// unprotected, which it accepts on a platform other than Windows.
#include "host/key_protection.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/base64.h"
#include "host/secret_sealing.h"

#ifdef QUELVO_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace host {

namespace {

[[noreturn]] void refuse(const std::string& reason) {
    throw HostError(kSecretServicePrefix + reason);
}

#ifdef QUELVO_HAVE_LIBSECRET

constexpr const char* kAttribute = "purpose";
constexpr const char* kAttributeValue = "quelvo-zereraz-data-key";

const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "es.quelvo.zereraz.DataKeySecret";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = kAttribute;
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &value;
}

// Looking up a secret must not start a message bus of its own (GLib would try
// to when none is running): without a session bus there is no Secret Service.
bool sessionBusExists() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

std::string takeMessage(GError* error) {
    std::string message = error && error->message ? error->message : "no answer";
    if (error) g_error_free(error);
    return message;
}

std::optional<std::vector<unsigned char>> lookupSecret() {
    GError* error = nullptr;
    gchar* stored = secret_password_lookup_sync(schema(), nullptr, &error, kAttribute, kAttributeValue,
                                                static_cast<char*>(nullptr));
    if (error) refuse(takeMessage(error));
    if (!stored) return std::nullopt;
    auto decoded = base64::decode(stored);
    secret_password_free(stored);
    if (!decoded || decoded->size() != kUserSecretSize) refuse("the user's secret is damaged");
    return decoded;
}

std::vector<unsigned char> createSecret() {
    std::vector<unsigned char> secret(kUserSecretSize);
    if (RAND_bytes(secret.data(), static_cast<int>(secret.size())) != 1) refuse("no random bytes");
    std::string text = base64::encode(secret);
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "QuelvoPOS local data key protection",
                                   text.c_str(), nullptr, &error, kAttribute, kAttributeValue,
                                   static_cast<char*>(nullptr));
    OPENSSL_cleanse(text.data(), text.size());
    if (error || !stored) refuse(takeMessage(error));
    return secret;
}

std::vector<unsigned char> userSecret(bool create) {
    if (!sessionBusExists()) refuse("no session bus is running");
    if (auto secret = lookupSecret()) return *secret;
    if (!create) refuse("this user has no secret for the data key");
    return createSecret();
}

#else

std::vector<unsigned char> userSecret(bool) {
    refuse("not available in this build");
}

#endif

struct Wipe {
    std::vector<unsigned char>& bytes;
    ~Wipe() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

}  // namespace

std::vector<unsigned char> protectKeyBlob(const std::vector<unsigned char>& data) {
    // The length is checked before any system service is asked.
    if (data.size() != kKeyBlobSize) throw HostError(kInvalidKeyText);
    std::vector<unsigned char> secret = userSecret(true);
    Wipe wipe{secret};
    return protectWithSecret(secret, data);
}

std::vector<unsigned char> unprotectKeyBlob(const std::vector<unsigned char>& data) {
    std::vector<unsigned char> secret = userSecret(false);
    Wipe wipe{secret};
    return unprotectWithSecret(secret, data);
}

}  // namespace host
