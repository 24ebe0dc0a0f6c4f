// The terminal request's decoding, the outcome's JSON and the port labels.

#include <gtest/gtest.h>

#include "host/serial_port_name.h"
#include "host/terminal_records.h"

using host::TpeOutcome;
using host::TpeRequest;

namespace {

// Parses a fresh object on each call, so a test can overwrite or erase members without affecting
// the next case. The request decodes as it stands; a refusal case changes one member, which ties
// the resulting message to that member.
Json validRequest() {
    return Json::parse(R"({"port":"COM3","baud":9600,"framing":"7E1","pos":1,"amount_cents":1250,
                           "currency":"EUR","kind":"payment","wait_secs":120})");
}

// Turns a refusal into plain text so that the tables below can compare messages. A value that
// decodes yields "(decoded)", which matches no expected message, so wrongly accepting bad input
// fails the comparison. An exception of another type is not caught here and fails the test.
std::string decodeError(const Json& value) {
    try {
        host::tpeRequestFromJson(value);
    } catch (const host::TerminalError& e) {
        return e.what();
    }
    return "(decoded)";
}

}  // namespace

TEST(TpeRequestJson, DecodesEveryMemberAndIgnoresOthers) {
    Json json = validRequest();
    json["extra"] = "ignored";
    EXPECT_EQ(host::tpeRequestFromJson(json),
              (TpeRequest{"COM3", 9600, "7E1", 1, 1250, "EUR", "payment", 120}));

    // Widths at their limits.
    json["baud"] = 4294967295u;
    json["pos"] = 255;
    // This is 2^64 - 1. A decoder that went through a double would round it to 2^64, which no
    // longer fits, so the unsigned integer has to be read directly.
    json["amount_cents"] = 18446744073709551615u;
    json["wait_secs"] = 0;
    const TpeRequest edge = host::tpeRequestFromJson(json);
    EXPECT_EQ(edge.baud, 4294967295u);
    EXPECT_EQ(edge.pos, 255);
    EXPECT_EQ(edge.amount_cents, 18446744073709551615u);

    // Encoding must keep the same widths: the extreme values go out through toJson and have to
    // come back equal.
    EXPECT_EQ(host::tpeRequestFromJson(host::toJson(edge)), edge);
}

TEST(TpeRequestJson, RefusesWithTheDecodersMessage) {
    struct Case {
        const char* member;
        // Because null is taken as the removal marker, a member that is present but null cannot be
        // a row here; it is checked after the loop.
        Json value;  // null here means "remove the member"
        std::string message;
    };
    // Where a value breaks two rules, the row fixes which message wins: -0.5 is negative and
    // fractional, and is reported as not whole. 1e20 is whole but above 2^64 - 1 (about 1.8e19),
    // so it fails on range. 300 exceeds 255, and 4294967296 is one past the 32-bit limit. Strings,
    // booleans and numbers are not converted into each other.
    const Case cases[] = {
        {"wait_secs", nullptr, "missing field `wait_secs`"},
        {"port", nullptr, "missing field `port`"},
        {"pos", 300, "invalid value for `pos`: 300 does not fit in an unsigned 8-bit number"},
        {"baud", 4294967296u,
         "invalid value for `baud`: 4294967296 does not fit in an unsigned 32-bit number"},
        {"amount_cents", -5, "invalid value for `amount_cents`: -5 is negative"},
        {"amount_cents", 12.5, "invalid value for `amount_cents`: 12.5 is not a whole number"},
        {"amount_cents", 1e20,
         "invalid value for `amount_cents`: 1e+20 does not fit in an unsigned 64-bit number"},
        {"pos", -0.5, "invalid value for `pos`: -0.5 is not a whole number"},
        {"baud", "9600", "invalid type for `baud`: expected a number, found string"},
        {"wait_secs", true, "invalid type for `wait_secs`: expected a number, found boolean"},
        {"currency", 978, "invalid type for `currency`: expected a string, found number"},
        {"kind", Json::array(), "invalid type for `kind`: expected a string, found array"},
    };
    for (const auto& c : cases) {
        Json json = validRequest();
        // Assigning null instead of erasing would leave the member present and produce the type
        // message, not "missing field".
        if (c.value.is_null()) {
            json.erase(c.member);
        } else {
            json[c.member] = c.value;
        }
        EXPECT_EQ(decodeError(json), c.message);
    }
    Json explicitNull = validRequest();
    explicitNull["framing"] = nullptr;
    EXPECT_EQ(decodeError(explicitNull),
              "invalid type for `framing`: expected a string, found null");
    // The container is judged before its members, so the message names the request and not a
    // missing field.
    EXPECT_EQ(decodeError(Json::array()),
              "invalid type for the request: expected an object, found array");

    // A whole number written with a decimal point is still that number.
    Json json = validRequest();
    // 1250.0 is stored as a floating-point value, unlike the 1250 it replaces; the decoder judges
    // the value, so this passes while 12.5 is refused.
    json["amount_cents"] = 1250.0;
    EXPECT_EQ(host::tpeRequestFromJson(json).amount_cents, 1250u);
}

TEST(TpeOutcomeJson, HasTheOutcomeThenAtMostOneMember) {
    // The JSON is compared as exact text, so member order counts: sorted keys would put
    // "amount_cents" before "outcome" and fail. An accepted outcome with no known amount still
    // writes the member, as null.
    const std::pair<TpeOutcome, const char*> cases[] = {
        {TpeOutcome::accepted(1250), R"({"outcome":"accepted","amount_cents":1250})"},
        {TpeOutcome::accepted(std::nullopt), R"({"outcome":"accepted","amount_cents":null})"},
        {TpeOutcome::refused("7"), R"({"outcome":"refused","status":"7"})"},
        {TpeOutcome::notSent("busy"), R"({"outcome":"not_sent","reason":"busy"})"},
        {TpeOutcome::uncertain("el datáfono no dio el resultado a tiempo"),
         R"({"outcome":"uncertain","reason":"el datáfono no dio el resultado a tiempo"})"},
        {TpeOutcome::cancelled(), R"({"outcome":"cancelled"})"},
    };
    for (const auto& [outcome, json] : cases) {
        EXPECT_EQ(host::toJson(outcome).dump(), json);
        // The same text must decode to an equal outcome, including the null amount.
        EXPECT_EQ(host::tpeOutcomeFromJson(Json::parse(json)), outcome);
    }
}

TEST(TpePorts, LabelsUsbPortsOnly) {
    struct Case {
        host::PortFacts facts;
        std::optional<std::string> label;
    };
    // The two texts are joined by a space, and an empty one leaves no stray space. With both empty
    // the ids are used, as four lowercase hex digits padded with zeros: 0x0B00 and 0x00aF give
    // "0b00:00af". A port that is not USB gets no label even when it has texts.
    const Case cases[] = {
        {{true, 0x067b, 0x2303, "Prolific", "USB-Serial Controller"},
         "Prolific USB-Serial Controller"},
        {{true, 0x067b, 0x2303, "", "Ingenico iCT250"}, "Ingenico iCT250"},
        {{true, 0x067b, 0x2303, "FTDI", ""}, "FTDI"},
        {{true, 0x067b, 0x2303, "", ""}, "USB 067b:2303"},
        {{true, 0x0B00, 0x00aF, "", ""}, "USB 0b00:00af"},
        {{false, 0, 0, "(Standard port types)", "Communications Port"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(host::portLabel(c.facts), c.label);

    // A missing label is written as null, so the member is present in both forms.
    EXPECT_EQ(host::toJson(host::SerialPortEntry{"COM1", std::nullopt}).dump(),
              R"({"name":"COM1","label":null})");
    EXPECT_EQ(host::toJson(host::SerialPortEntry{"COM4", "USB 067b:2303"}).dump(),
              R"({"name":"COM4","label":"USB 067b:2303"})");
}

TEST(SerialPortName, PlainNamesGoToTheDeviceNamespace) {
    // Once the C++ escapes are read, the result is \\.\COM10. Windows needs this form to open
    // COM10 and above; the short names take it too, which avoids a special case.
    EXPECT_EQ(host::deviceNamespaceName("COM10"), "\\\\.\\COM10");
    EXPECT_EQ(host::deviceNamespaceName("COM3"), "\\\\.\\COM3");
    // A name that already has the prefix comes back unchanged, so applying the function twice does
    // no harm.
    EXPECT_EQ(host::deviceNamespaceName("\\\\.\\COM12"), "\\\\.\\COM12");
}
