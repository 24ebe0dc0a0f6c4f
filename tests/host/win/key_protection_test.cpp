// The data key's protection with the Windows data protection API, for real:
// sealed and opened for this user, with the module's entropy.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/key_protection.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes sampleBlob() {
    Bytes blob(host::kKeyBlobSize);
    for (std::size_t i = 0; i < 32; ++i) blob[i] = static_cast<unsigned char>(0xA0 + i);
    blob[32] = 1;  // sealed state
    return blob;
}

// The module's refusal text, or nullopt when the call answered.
std::optional<std::string> unprotectFailure(const Bytes& data, Bytes* opened = nullptr) {
    try {
        Bytes result = host::unprotectKeyBlob(data);
        if (opened) *opened = result;
        return std::nullopt;
    } catch (const host::HostError& e) {
        return std::string(e.what());
    }
}

// CryptProtectData called directly, with `entropy` (or none).
Bytes sealDirectly(const Bytes& data, const char* entropy) {
    DATA_BLOB input{static_cast<DWORD>(data.size()), const_cast<BYTE*>(data.data())};
    DATA_BLOB extra{entropy ? static_cast<DWORD>(std::strlen(entropy)) : 0,
                    reinterpret_cast<BYTE*>(const_cast<char*>(entropy))};
    DATA_BLOB output{};
    EXPECT_TRUE(CryptProtectData(&input, nullptr, entropy ? &extra : nullptr, nullptr, nullptr,
                                 CRYPTPROTECT_UI_FORBIDDEN, &output));
    Bytes sealed(output.pbData, output.pbData + output.cbData);
    LocalFree(output.pbData);
    return sealed;
}

bool opensDirectly(const Bytes& sealed, const char* entropy) {
    DATA_BLOB input{static_cast<DWORD>(sealed.size()), const_cast<BYTE*>(sealed.data())};
    DATA_BLOB extra{entropy ? static_cast<DWORD>(std::strlen(entropy)) : 0,
                    reinterpret_cast<BYTE*>(const_cast<char*>(entropy))};
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, entropy ? &extra : nullptr, nullptr, nullptr,
                            CRYPTPROTECT_UI_FORBIDDEN, &output))
        return false;
    LocalFree(output.pbData);
    return true;
}

bool isDpapiRefusal(const std::optional<std::string>& failure) {
    return failure && failure->rfind("DPAPI: ", 0) == 0 && failure->size() > 7;
}

}  // namespace

TEST(Dpapi, SealsTheBlobAndOpensItBackUnchanged) {
    const Bytes blob = sampleBlob();
    const Bytes sealed = host::protectKeyBlob(blob);
    EXPECT_GT(sealed.size(), blob.size());
    EXPECT_EQ(std::search(sealed.begin(), sealed.end(), blob.begin(), blob.begin() + 32), sealed.end())
        << "the key must not appear in the sealed bytes";
    Bytes opened;
    EXPECT_EQ(unprotectFailure(sealed, &opened), std::nullopt);
    EXPECT_EQ(opened, blob);
    // Two seals of the same blob differ (fresh randomness each time) and both open.
    const Bytes again = host::protectKeyBlob(blob);
    EXPECT_NE(again, sealed);
    EXPECT_EQ(host::unprotectKeyBlob(again), blob);
}

TEST(Dpapi, TheSealIsBoundToTheModulesEntropy) {
    const Bytes blob = sampleBlob();
    const Bytes sealed = host::protectKeyBlob(blob);
    EXPECT_TRUE(opensDirectly(sealed, host::kKeyEntropy)) << "the entropy is the 29-byte text";
    EXPECT_FALSE(opensDirectly(sealed, nullptr)) << "opened without the entropy";
    EXPECT_FALSE(opensDirectly(sealed, "quelvo-zereraz:clave-datos:v2")) << "opened with other entropy";

    // Bytes sealed without the entropy, or with another one, are refused.
    EXPECT_TRUE(isDpapiRefusal(unprotectFailure(sealDirectly(blob, nullptr))));
    EXPECT_TRUE(isDpapiRefusal(unprotectFailure(sealDirectly(blob, "another-program-entropy"))));
}

TEST(Dpapi, ABlobOfTheWrongLengthIsRefused) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{32}, std::size_t{34}}) {
        try {
            host::protectKeyBlob(Bytes(size, 7));
            ADD_FAILURE() << size << " bytes were sealed";
        } catch (const host::HostError& e) {
            EXPECT_STREQ(e.what(), host::kInvalidKeyText) << size;
        }
    }
    // A well-sealed blob that opens to 32 bytes is not a data key.
    EXPECT_EQ(unprotectFailure(sealDirectly(Bytes(32, 9), host::kKeyEntropy)),
              std::string(host::kInvalidKeyText));
}

TEST(Dpapi, AlteredBytesAreRefusedOrOpenToTheSameBlob) {
    const Bytes blob = sampleBlob();
    const Bytes sealed = host::protectKeyBlob(blob);
    int refused = 0;
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        Bytes altered = sealed;
        altered[i] ^= 0x5A;
        Bytes opened;
        const auto failure = unprotectFailure(altered, &opened);
        if (failure) {
            EXPECT_TRUE(isDpapiRefusal(failure) || *failure == host::kInvalidKeyText)
                << "byte " << i << ": " << *failure;
            ++refused;
        } else {
            // Some systems accept a change in bytes that carry no meaning;
            // the blob must then be exactly the one sealed.
            EXPECT_EQ(opened, blob) << "byte " << i << " opened to another blob";
        }
    }
    EXPECT_GT(refused, 0) << "no altered byte was refused";
    // Cut short, or not a sealed blob at all: refused.
    EXPECT_TRUE(isDpapiRefusal(unprotectFailure(Bytes(sealed.begin(), sealed.end() - 1))));
    EXPECT_TRUE(isDpapiRefusal(unprotectFailure(Bytes(120, 0x42))));
    EXPECT_TRUE(isDpapiRefusal(unprotectFailure(Bytes())));
}
