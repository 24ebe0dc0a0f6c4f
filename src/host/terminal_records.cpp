/*
 * Converts the card terminal's records to and from JSON and builds the label of a serial port. A
 * request is read field by field through strict helpers that name the offending field in a
 * TerminalError, while an outcome is read with the JSON library's own checks. Writing an outcome
 * adds only the fields that belong to its kind, and reading one back expects those same fields.
 * Nothing here touches a port or keeps state.
 */
#include "host/terminal_records.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace host {

namespace {

// Gives the type word for error texts; the three number representations share one word because the
// sender of the JSON sees no difference between them.
const char* typeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean";
        case Json::value_t::string:
            return "string";
        case Json::value_t::array:
            return "array";
        case Json::value_t::object:
            return "object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "number";
        default:
            return "value";
    }
}

// The reference points into `object`, so it is valid only while that lives. A field present as
// null is not missing: it is returned here and then refused by the caller's type check.
const Json& member(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end()) {
        throw TerminalError(std::string("missing field `") + name + "`");
    }
    return *it;
}

std::string stringMember(const Json& object, const char* name) {
    const Json& value = member(object, name);
    if (!value.is_string()) {
        throw TerminalError(std::string("invalid type for `") + name + "`: expected a string, found " +
                       typeName(value));
    }
    return value.get<std::string>();
}

// An unsigned whole number that fits in `bits` bits.
std::uint64_t unsignedMember(const Json& object, const char* name, int bits) {
    const Json& value = member(object, name);
    // Shifting a 64-bit one by 64 is undefined, so that width takes its maximum directly. For 8
    // bits the shift gives 256 - 1 = 255.
    const std::uint64_t max =
        bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    const std::string prefix = std::string("invalid value for `") + name + "`: ";
    const std::string tooLarge =
        " does not fit in an unsigned " + std::to_string(bits) + "-bit number";
    // The JSON parser stores non-negative whole numbers as unsigned and negative ones as signed. A
    // signed value that is not negative can still come from JSON built in code, so that case
    // checks both ends.
    switch (value.type()) {
        case Json::value_t::number_unsigned: {
            const auto n = value.get<std::uint64_t>();
            if (n > max) throw TerminalError(prefix + std::to_string(n) + tooLarge);
            return n;
        }
        case Json::value_t::number_integer: {
            const auto n = value.get<std::int64_t>();
            if (n < 0) throw TerminalError(prefix + std::to_string(n) + " is negative");
            // The cast is reached only for n >= 0, so it keeps the value.
            if (static_cast<std::uint64_t>(n) > max)
                throw TerminalError(prefix + std::to_string(n) + tooLarge);
            return static_cast<std::uint64_t>(n);
        }
        // A number written with a fraction or exponent is accepted when it is whole: 9600.0 gives
        // 9600 and 12.5 is refused. The whole-number test comes first, so -0.5 is reported as not
        // whole and -1.0 as negative.
        case Json::value_t::number_float: {
            const double n = value.get<double>();
            const std::string shown = value.dump();
            if (!std::isfinite(n) || n != std::floor(n))
                throw TerminalError(prefix + shown + " is not a whole number");
            if (n < 0) throw TerminalError(prefix + shown + " is negative");
            // 2^bits as a double is exact; anything at or above it does not fit.
            if (n >= std::ldexp(1.0, bits)) throw TerminalError(prefix + shown + tooLarge);
            // The value is now whole, not negative and below 2^bits, so the conversion is exact.
            return static_cast<std::uint64_t>(n);
        }
        default:
            throw TerminalError(std::string("invalid type for `") + name +
                           "`: expected a number, found " + typeName(value));
    }
}

const char* kindName(TpeOutcome::Kind kind) {
    switch (kind) {
        case TpeOutcome::Kind::Accepted:
            return "accepted";
        case TpeOutcome::Kind::Refused:
            return "refused";
        case TpeOutcome::Kind::NotSent:
            return "not_sent";
        case TpeOutcome::Kind::Uncertain:
            return "uncertain";
        case TpeOutcome::Kind::Cancelled:
            return "cancelled";
    }
    // Reached only if the value is none of the enumerators; the switch has no default, so a
    // compiler can warn when a new kind is not handled.
    return "not_sent";
}

}  // namespace

// Fields are read in this order and the first bad one decides the error. Unknown fields are
// ignored, and the text fields are accepted with any content, empty included.
TpeRequest tpeRequestFromJson(const Json& value) {
    if (!value.is_object()) {
        throw TerminalError(std::string("invalid type for the request: expected an object, found ") +
                       typeName(value));
    }
    TpeRequest request;
    request.port = stringMember(value, "port");
    // The width passed to the helper must match the target type: with 32 and 8 bits the narrowing
    // casts here and at `pos` cannot lose anything.
    request.baud = static_cast<std::uint32_t>(unsignedMember(value, "baud", 32));
    request.framing = stringMember(value, "framing");
    request.pos = static_cast<std::uint8_t>(unsignedMember(value, "pos", 8));
    request.amount_cents = unsignedMember(value, "amount_cents", 64);
    request.currency = stringMember(value, "currency");
    request.kind = stringMember(value, "kind");
    request.wait_secs = unsignedMember(value, "wait_secs", 64);
    return request;
}

Json toJson(const TpeRequest& request) {
    return Json{{"port", request.port},
                {"baud", request.baud},
                {"framing", request.framing},
                {"pos", request.pos},
                {"amount_cents", request.amount_cents},
                {"currency", request.currency},
                {"kind", request.kind},
                {"wait_secs", request.wait_secs}};
}

Json toJson(const TpeOutcome& outcome) {
    Json json = Json::object();
    json["outcome"] = kindName(outcome.kind);
    switch (outcome.kind) {
        case TpeOutcome::Kind::Accepted:
            // An accepted payment without a known amount still writes the key, as null, because
            // tpeOutcomeFromJson requires it to be present.
            json["amount_cents"] =
                outcome.amount_cents ? Json(*outcome.amount_cents) : Json(nullptr);
            break;
        case TpeOutcome::Kind::Refused:
            json["status"] = outcome.status;
            break;
        case TpeOutcome::Kind::NotSent:
        case TpeOutcome::Kind::Uncertain:
            json["reason"] = outcome.reason;
            break;
        case TpeOutcome::Kind::Cancelled:
            break;
    }
    return json;
}

// Reverses toJson for outcomes. A missing or wrongly typed field throws the JSON library's
// exception; only an unknown outcome word gives a TerminalError.
TpeOutcome tpeOutcomeFromJson(const Json& value) {
    const std::string kind = value.at("outcome").get<std::string>();
    if (kind == "accepted") {
        const Json& amount = value.at("amount_cents");
        return TpeOutcome::accepted(amount.is_null() ? std::nullopt
                                                     : std::optional(amount.get<std::uint64_t>()));
    }
    if (kind == "refused") return TpeOutcome::refused(value.at("status").get<std::string>());
    if (kind == "not_sent") return TpeOutcome::notSent(value.at("reason").get<std::string>());
    if (kind == "uncertain") return TpeOutcome::uncertain(value.at("reason").get<std::string>());
    if (kind == "cancelled") return TpeOutcome::cancelled();
    throw TerminalError("unknown terminal outcome: " + kind);
}

Json toJson(const SerialPortEntry& port) {
    // Both keys are present in the result; a port without a label has null there.
    return Json{{"name", port.name}, {"label", port.label ? Json(*port.label) : Json(nullptr)}};
}

// No label means the port is not USB. For USB the manufacturer and product are joined by a space
// only when both are there, so a lone product gets no leading space.
std::optional<std::string> portLabel(const PortFacts& facts) {
    if (!facts.usb) return std::nullopt;
    std::string label = facts.manufacturer;
    if (!facts.product.empty()) {
        if (!label.empty()) label += ' ';
        label += facts.product;
    }
    if (!label.empty()) return label;
    // Used when the device gives no texts at all. The ids are padded to four hex digits: 0x12 and
    // 0xabcd become "USB 0012:abcd".
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", facts.vendorId, facts.productId);
    return "USB " + std::string(ids);
}

}  // namespace host
