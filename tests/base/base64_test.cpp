#include <gtest/gtest.h>

#include "base/base64.h"

namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
    };
    for (const auto& [plain, text] : vectors) {
        std::vector<unsigned char> bytes(plain.begin(), plain.end());
        EXPECT_EQ(base64::encode(bytes), text);
        EXPECT_EQ(base64::decode(text), bytes) << text;
    }
}

// Every length up to a few blocks, every byte value: the whole groups of four
// and each kind of ending round-trip.
TEST(Base64, RoundTripsEveryLengthAndByte) {
    std::vector<unsigned char> bytes;
    for (int length = 0; length <= 300; ++length) {
        EXPECT_EQ(base64::decode(base64::encode(bytes)), bytes) << length;
        bytes.push_back(static_cast<unsigned char>(length * 7 + 3));
    }
}

TEST(Base64, RefusesAnythingAnEncoderWouldNotWrite) {
    for (const char* text : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Zm9v\n", "Zm-v", "Zm_v", "Zh==",
                             "Zm9=a", "Zm9=", "Zm9vYmFy Zm9vYmF", "Zm9vYmFyZm9v\xffmFy", "Zm9vYmFyZm9vYmF=",
                             "Zm9vYmFyZm9vY.==", "Zm9vYmFyZm9vYm.="}) {
        EXPECT_EQ(base64::decode(text), std::nullopt) << text;
    }
}

// Long texts are decoded many characters at a time: every byte value, put at
// places inside and across those blocks, must be taken exactly when it is in
// the alphabet, and then give the bytes that encode back to the same text.
TEST(Base64, EveryCharacterAnywhereInALongText) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<unsigned char>(i * 31 + 11));
    const std::string text = base64::encode(bytes);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t at : {0u, 1u, 17u, 31u, 32u, 63u, 64u, 100u, 255u, 380u, 395u}) {
        for (int value = 0; value < 256; ++value) {
            std::string changed = text;
            changed[at] = static_cast<char>(value);
            const auto decoded = base64::decode(changed);
            if (alphabet.find(static_cast<char>(value)) == std::string::npos) {
                EXPECT_EQ(decoded, std::nullopt) << at << " " << value;
            } else {
                ASSERT_TRUE(decoded.has_value()) << at << " " << value;
                EXPECT_EQ(base64::encode(*decoded), changed) << at << " " << value;
            }
        }
    }
}

}  // namespace
