/*
 * Checks base64 in both directions against known pairs, then checks that decoding is strict.
 */
#include <gtest/gtest.h>

#include "engine/base64.h"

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

TEST(Base64, RefusesAnythingAnEncoderWouldNotWrite) {
    // Covers missing or misplaced padding, line breaks and the URL alphabet. "Zh==" fails because
    // its unused low bits are not zero; the byte "f" is written "Zg==".
    for (const char* text : {"Zg", "Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "Zm_v", "Zh==", "Zm9=a"}) {
        EXPECT_EQ(base64::decode(text), std::nullopt) << text;
    }
}

}  // namespace
