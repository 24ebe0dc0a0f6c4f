#pragma once
// Lenient readers for fields of JSON values received from the server or read
// back from the local store: numbers may arrive as JSON numbers or as decimal
// texts ("12.50"), ids as texts or numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace json_fields {

// The number a JSON value holds (a number, or a text that is nothing but a
// decimal number); no value for null, absent, other types and other texts.
std::optional<double> numberOf(const Json& value);
std::optional<double> numberAt(const Json& object, std::string_view key);

// A text field: a string as it is, a number written out, anything else empty.
std::string textOf(const Json& value);
std::string textAt(const Json& object, std::string_view key);

// A text field that may be null or absent.
std::optional<std::string> optionalTextAt(const Json& object, std::string_view key);

bool flagAt(const Json& object, std::string_view key);

// Strict readers, for values the program wrote itself or that must have one
// kind: only a value of that kind counts; missing, null, another kind or a
// container that is not an object give nothing.
namespace strict {
std::optional<std::string> textAt(const Json& object, std::string_view key);
// A JSON number (not a text).
std::optional<double> numberAt(const Json& object, std::string_view key);
// A whole JSON number that a signed 64-bit integer holds.
std::optional<std::int64_t> integerAt(const Json& object, std::string_view key);
// A member that is an object, or null.
Json objectAt(const Json& object, std::string_view key);
}  // namespace strict

// A number as the server writes amounts: without decimals when it is whole
// (12, not 12.0) and exactly representable, as it is otherwise.
Json numberJson(double value);

}  // namespace json_fields
