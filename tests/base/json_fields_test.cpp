// The strict readers: only a value of the expected kind counts, and a whole
// number must fit where it goes.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_fields.h"

namespace strict = json_fields::strict;

TEST(StrictJsonFields, OnlyTheExpectedKindCounts) {
    const Json object = Json::parse(
        R"({"text":"a","number":2.5,"whole":9600,"negative":-3,"numberText":"12","flag":true,)"
        R"("none":null,"huge":18446744073709551615,"list":[1]})");
    const struct {
        const char* key;
        std::optional<std::string> text;
        std::optional<double> number;
        std::optional<std::int64_t> integer;
    } cases[] = {
        {"text", "a", std::nullopt, std::nullopt},
        {"number", std::nullopt, 2.5, std::nullopt},
        {"whole", std::nullopt, 9600, 9600},
        {"negative", std::nullopt, -3, -3},
        {"numberText", "12", std::nullopt, std::nullopt},  // a text, not a number
        {"flag", std::nullopt, std::nullopt, std::nullopt},
        {"none", std::nullopt, std::nullopt, std::nullopt},
        {"huge", std::nullopt, 18446744073709551615.0, std::nullopt},  // too big to hold
        {"list", std::nullopt, std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strict::textAt(object, c.key), c.text) << c.key;
        EXPECT_EQ(strict::numberAt(object, c.key), c.number) << c.key;
        EXPECT_EQ(strict::integerAt(object, c.key), c.integer) << c.key;
    }
    // Not an object: nothing, never a failure.
    for (const char* text : {"null", "[\"text\"]", "\"text\""}) {
        EXPECT_EQ(strict::textAt(Json::parse(text), "text"), std::nullopt) << text;
    }
}
