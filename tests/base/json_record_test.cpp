// The field list of the program's records: the order, null and absent rules
// of writing, the leniency of reading, and a member with a reader of its own.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"

namespace sample {

struct Inner {
    int count = 0;
    bool operator==(const Inner&) const = default;
};

struct Strict {
    std::string name = "none";
    long long number = 7;
    std::optional<std::string> note;
    std::vector<Inner> inners;
    Json extra = Json::object();
    bool operator==(const Strict&) const = default;
};

struct Tolerant {
    std::string name;
    double share = 0.5;
    bool flag = false;
    std::optional<std::string> note;
    Inner inner;
    int tries = 3;  // a missing count reads as 0, not as this default
    bool operator==(const Tolerant&) const = default;
};

// An item of a list that must survive a damaged item.
struct Salvaged {
    std::string name = "none";
    int count = 2;
    bool operator==(const Salvaged&) const = default;
};

// The converting format of the records that also travel to the server.
struct Loose {
    std::string text;
    double amount = 0;
    int count = 5;
    long long big = 0;
    std::optional<double> maybe;
    std::vector<double> amounts;
    std::vector<Inner> inners;
    bool flag = false;
    bool operator==(const Loose&) const = default;
};

QUELVO_JSON_RECORD_DECLARE(Inner)
QUELVO_JSON_RECORD_DECLARE(Strict)
QUELVO_JSON_RECORD_DECLARE(Tolerant)
QUELVO_JSON_RECORD_DECLARE(Salvaged)
QUELVO_JSON_RECORD_DECLARE(Loose)

}  // namespace sample

template <>
void json_record::readField<&sample::Tolerant::tries>(const Json& j, const char* name, int& out,
                                                      json_record::Format) {
    const auto found = j.find(name);
    out = found != j.end() && found->is_number() ? found->get<int>() : 0;
}

namespace sample {

QUELVO_JSON_RECORD(Inner, "inner", AbsentField::Null, count)
QUELVO_JSON_RECORD(Strict, "strict", AbsentField::Null, name, number, note, inners, extra)
QUELVO_JSON_RECORD(Tolerant, "tolerant",
                   (json_record::Format{AbsentField::Omit, OtherType::Default}), name, share, flag,
                   note, inner, tries)
QUELVO_JSON_RECORD(Salvaged, "salvaged",
                   (json_record::Format{AbsentField::Null, OtherType::Default, NotObject::Default}),
                   name, count)
QUELVO_JSON_RECORD(Loose, "loose", json_record::kSaleRecord, text, amount, count, big, maybe,
                   amounts, inners, flag)

}  // namespace sample

namespace {

using sample::Salvaged;
using sample::Strict;
using sample::Tolerant;

TEST(JsonRecord, WritesMembersInListOrderWithEmptyOptionalsAsTheFormatSays) {
    Strict strict;
    strict.inners = {{1}, {2}};
    EXPECT_EQ(
        Json(strict).dump(),
        R"({"name":"none","number":7,"note":null,"inners":[{"count":1},{"count":2}],"extra":{}})");
    strict.note = "n";
    EXPECT_EQ(
        Json(strict).dump(),
        R"({"name":"none","number":7,"note":"n","inners":[{"count":1},{"count":2}],"extra":{}})");

    Tolerant tolerant;
    EXPECT_EQ(Json(tolerant).dump(),
              R"({"name":"","share":0.5,"flag":false,"inner":{"count":0},"tries":3})");
}

TEST(JsonRecord, MissingAndNullMembersKeepTheirDefaults) {
    Strict expected;
    expected.number = 9;
    EXPECT_EQ(Json::parse(R"({"number":9})").get<Strict>(), expected);
    EXPECT_EQ(Json::parse(R"({"name":null,"number":9,"note":null,"extra":null})").get<Strict>(),
              expected);
    // Read into a record that had other values: every member starts again.
    Strict reused;
    reused.note = "old";
    reused.inners = {{4}};
    Json::parse(R"({"number":9})").get_to(reused);
    EXPECT_EQ(reused, expected);
}

TEST(JsonRecord, WrittenRecordsReadBackEqual) {
    Strict strict;
    strict.name = "a";
    strict.number = 1LL << 40;
    strict.note = "b";
    strict.inners = {{3}};
    strict.extra = Json{{"k", Json::array({1, "x"})}};
    EXPECT_EQ(Json(strict).get<Strict>(), strict);

    Tolerant tolerant;
    tolerant.name = "c";
    tolerant.share = 0.25;
    tolerant.flag = true;
    tolerant.note = "d";
    tolerant.inner.count = 5;
    tolerant.tries = 8;
    EXPECT_EQ(Json(tolerant).get<Tolerant>(), tolerant);
}

TEST(JsonRecord, OtherTypesAreRefusedOrCountAsMissingAsTheFormatSays) {
    for (const char* text : {R"({"name":5})", R"({"number":"7"})", R"({"note":1})",
                             R"({"inners":{}})", R"({"inners":[{"count":"x"}]})"}) {
        EXPECT_THROW((void)Json::parse(text).get<Strict>(), Json::exception) << text;
    }
    Tolerant defaults;
    defaults.tries = 0;
    for (const char* text : {R"({"name":5})", R"({"share":"0.7"})", R"({"flag":1})",
                             R"({"note":[]})", R"({"inner":[1]})", R"({"tries":"4"})"}) {
        EXPECT_EQ(Json::parse(text).get<Tolerant>(), defaults) << text;
    }
    // Within a value of the right kind, a nested record keeps its own rule.
    EXPECT_THROW((void)Json::parse(R"({"inner":{"count":"x"}})").get<Tolerant>(), Json::exception);
}

TEST(JsonRecord, ARecordThatIsNotAnObjectIsRefusedWithItsNameOrReadEmptyAsTheFormatSays) {
    for (const char* text : {"null", "[]", "3", R"("x")"}) {
        try {
            (void)Json::parse(text).get<Tolerant>();
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "registro no válido: tolerant");
        }
        // Unless its format reads it as a record with every member missing.
        Salvaged reused{"old", 9};
        Json::parse(text).get_to(reused);
        EXPECT_EQ(reused, Salvaged{}) << text;
    }
    EXPECT_EQ(Json::parse(R"({"name":"n","count":"x"})").get<Salvaged>(), (Salvaged{"n", 2}));
}

TEST(JsonRecord, AMemberWithItsOwnReaderUsesIt) {
    EXPECT_EQ(Json::parse(R"({"tries":4})").get<Tolerant>().tries, 4);
    EXPECT_EQ(Json::parse("{}").get<Tolerant>().tries, 0);
    EXPECT_EQ(Json::parse(R"({"tries":null})").get<Tolerant>().tries, 0);
}

TEST(JsonRecord, TheConvertingFormatReadsWhatMakesSenseAndWritesWholeAmountsPlain) {
    using sample::Loose;
    const struct {
        const char* text;
        Loose expected;
    } cases[] = {
        {R"({"text":12,"amount":"3.50","maybe":"0.25","flag":1})",
         {"12", 3.5, 5, 0, 0.25, {}, {}, true}},
        // Not a number, or a number the member cannot hold: as if missing.
        {R"({"amount":"abc","maybe":"abc","count":2.5,"flag":"yes"})", {}},
        {R"({"count":3000000000,"big":1e19})", {}},
        {R"({"count":"-7","big":-9007199254740992})",
         {"", 0, -7, -9007199254740992LL, std::nullopt, {}, {}, false}},
        // Lists convert element by element; a damaged element reads as its default.
        {R"({"amounts":[1,"2.5",null,"x"],"inners":[{"count":2},"junk"]})",
         {"", 0, 5, 0, std::nullopt, {1, 2.5, 0, 0}, {{2}, {0}}, false}},
        {R"({"amounts":{},"inners":3})", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Json::parse(c.text).get<Loose>(), c.expected) << c.text;

    // Not an object at all: the default record, never a refusal.
    EXPECT_EQ(Json::parse("[1]").get<Loose>(), Loose{});

    Loose loose;
    loose.amount = 12.0;
    loose.maybe = -0.0;
    loose.amounts = {2.0, 2.5};
    EXPECT_EQ(Json(loose).dump(),
              R"({"text":"","amount":12,"count":5,"big":0,"maybe":0,"amounts":[2,2.5],)"
              R"("inners":[],"flag":false})");
}

}  // namespace
