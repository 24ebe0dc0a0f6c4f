/*
 * Checks the protection of a 33-byte key at two levels: sealing under a secret the test supplies,
 * and the host's own calls, which depend on the session's Secret Service. Two kinds of refusal are
 * told apart: a wrong key length answers kInvalid, while bytes that cannot be unsealed, or a
 * service that does not answer, give a text beginning with kSecretServicePrefix. A helper turns
 * the thrown HostError into text, so a refusal is checked with one comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/command_table.h"
#include "host/key_protection.h"
#include "host/secret_sealing.h"
#include "host/system_host.h"
#include "run_task.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Byte i is i * 7 + 1 cut to eight bits, so blob(33) runs 1, 8, 15 up to 225 and two calls with
// one size compare equal.
Bytes blob(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    return bytes;
}

// Only a HostError becomes text; any other exception passes through and fails the test.
std::string failureText(const std::function<void()>& call) {
    try {
        call();
    } catch (const host::HostError& error) {
        return error.what();
    }
    return "(no failure)";
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

const Bytes kSecret(32, 0x21);
const std::string kInvalid = "clave no v\xC3\xA1lida";

TEST(SecretSealing, RoundTripsAThirtyThreeByteBlobIntoLongerBytes) {
    const Bytes sealed = host::protectWithSecret(kSecret, blob(33));
    EXPECT_GT(sealed.size(), 33u);
    EXPECT_EQ(host::unprotectWithSecret(kSecret, sealed), blob(33));
    EXPECT_NE(host::protectWithSecret(kSecret, blob(33)), sealed) << "a fresh IV each time";
}

TEST(SecretSealing, RefusesWithTheTextsOfTheCommands) {
    const Bytes sealed = host::protectWithSecret(kSecret, blob(33));
    Bytes changed = sealed;
    changed[20] ^= 0x01;
    const Bytes otherSecret(32, 0x22);
    const Bytes withoutEntropy = host::sealWithSecret(kSecret, blob(33), "");
    // Sealed with the right secret and entropy, but around ten bytes: unsealing succeeds and the
    // length of the result is what gets refused, hence kInvalid below and not the service prefix.
    const Bytes wrongLengthInside =
        host::sealWithSecret(kSecret, blob(10), std::string_view(host::kKeyEntropy, host::kKeyEntropySize));

    EXPECT_EQ(failureText([&] { host::protectWithSecret(kSecret, blob(32)); }), kInvalid);
    EXPECT_EQ(failureText([&] { host::protectWithSecret(kSecret, blob(34)); }), kInvalid);
    EXPECT_EQ(failureText([&] { host::unprotectWithSecret(kSecret, wrongLengthInside); }), kInvalid);
    for (const auto& [name, call] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"one byte changed", [&] { host::unprotectWithSecret(kSecret, changed); }},
             {"another user's secret", [&] { host::unprotectWithSecret(otherSecret, sealed); }},
             {"sealed without the entropy", [&] { host::unprotectWithSecret(kSecret, withoutEntropy); }},
             {"too short", [&] { host::unprotectWithSecret(kSecret, Bytes(5, 1)); }},
         }) {
        EXPECT_TRUE(startsWith(failureText(call), host::kSecretServicePrefix)) << name;
    }
}

TEST(SystemHost, ChecksTheLengthBeforeAskingTheSystem) {
    host::SystemHost system;
    host::CommandTable table(system);
    // The empty key and both neighbours of 33.
    for (std::size_t size : {0u, 32u, 34u}) {
        Json args = {{"data", Json::array()}};
        for (unsigned char byte : blob(size)) args["data"].push_back(byte);
        EXPECT_EQ(failureText([&] { test::runTask(table.call("protect_key", args)); }), kInvalid) << size;
    }
}

TEST(SystemHost, ProtectsThroughTheUsersSecretServiceOrSaysWhyNot) {
    // Whether a Secret Service answers depends on the session running the
    // tests; both outcomes are checked for what they must be.
    host::SystemHost system;
    Bytes sealed;
    // The lambda fills sealed by reference, so it stays empty when the call throws.
    const std::string failure = failureText([&] { sealed = system.protectKey(blob(33)); });
    if (failure == "(no failure)") {
        EXPECT_GT(sealed.size(), 33u);
        EXPECT_EQ(system.unprotectKey(sealed), blob(33));
        // Flips the top bit of the last byte: damage at the very end must be noticed too.
        sealed[sealed.size() - 1] ^= 0x80;
        EXPECT_TRUE(startsWith(failureText([&] { system.unprotectKey(sealed); }), host::kSecretServicePrefix));
    } else {
        EXPECT_TRUE(startsWith(failure, host::kSecretServicePrefix)) << failure;
        EXPECT_TRUE(startsWith(failureText([&] { system.unprotectKey(blob(60)); }), host::kSecretServicePrefix));
    }
}

}  // namespace
