/*
 * Reads fields out of JSON values without throwing on a missing key or an unexpected type. Each
 * keyed reader looks its field up through fieldOf; the lenient ones then convert with numberOf or
 * textOf, while those in strict check the stored type first. numberJson goes the other way, from a
 * double to JSON.
 */
#include "base/json_fields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace json_fields {

namespace {

// The pointer refers into `object`, so it lasts only while that value lives unchanged. A member
// holding JSON null still gives a non-null pointer.
const Json* fieldOf(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::optional<double> numberOf(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::string_view view = text;
        while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
        while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
        // std::from_chars accepts a minus sign but no leading plus.
        if (!view.empty() && view.front() == '+') view.remove_prefix(1);
        double number = 0;
        // The fixed format takes no exponent: "1e5" stops at the "e", so `end` falls short and the
        // text is refused, as is "12,50". isfinite drops "inf" and "nan", which from_chars does
        // parse.
        const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), number,
                                                  std::chars_format::fixed);
        if (error == std::errc() && end == view.data() + view.size() && !view.empty() &&
            std::isfinite(number)) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<double> numberAt(const Json& object, std::string_view key) {
    const Json* field = fieldOf(object, key);
    return field ? numberOf(*field) : std::nullopt;
}

std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

std::string textAt(const Json& object, std::string_view key) {
    const Json* field = fieldOf(object, key);
    return field ? textOf(*field) : std::string();
}

std::optional<std::string> optionalTextAt(const Json& object, std::string_view key) {
    const Json* field = fieldOf(object, key);
    // Only absent and null give no value; a boolean, array or object gives an empty string.
    if (!field || field->is_null()) return std::nullopt;
    return textOf(*field);
}

bool flagAt(const Json& object, std::string_view key) {
    const Json* field = fieldOf(object, key);
    if (!field) return false;
    if (field->is_boolean()) return field->get<bool>();
    if (field->is_number()) return field->get<double>() != 0;
    return false;
}

namespace strict {

std::optional<std::string> textAt(const Json& object, std::string_view key) {
    const Json* field = fieldOf(object, key);
    if (!field || !field->is_string()) return std::nullopt;
    return field->get<std::string>();
}

std::optional<double> numberAt(const Json& object, std::string_view key) {
    const Json* field = fieldOf(object, key);
    if (!field || !field->is_number()) return std::nullopt;
    return field->get<double>();
}

std::optional<std::int64_t> integerAt(const Json& object, std::string_view key) {
    const Json* field = fieldOf(object, key);
    if (!field) return std::nullopt;
    if (field->is_number_unsigned()) {
        const auto value = field->get<std::uint64_t>();
        // A larger value would turn negative in the cast below.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    // Negative integers get here, as the parser stores non-negative ones as unsigned. A float is
    // refused even when whole, such as 12.0.
    if (!field->is_number_integer()) return std::nullopt;
    return field->get<std::int64_t>();
}

Json objectAt(const Json& object, std::string_view key) {
    const Json* field = fieldOf(object, key);
    return field && field->is_object() ? *field : Json(nullptr);
}

}  // namespace strict

Json numberJson(double value) {
    // 2^53: beyond it a double no longer holds every whole number.
    constexpr double kLargestExact = 9007199254740992.0;
    // The limit also keeps the cast within int64 range. 12.0 becomes 12, while 12.5 stays a
    // double.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= kLargestExact) {
        return Json(static_cast<std::int64_t>(value));
    }
    return Json(value);
}

}  // namespace json_fields
