#pragma once
// One field list gives a record of the program both directions of its JSON:
//
//   QUELVO_JSON_RECORD(RegisterRecord, "register", AbsentField::Null, id, name)
//
// writes the members in the listed order under their own names and reads them
// back. Reading is lenient on purpose: a member that is missing or null keeps
// the record's default, so records written by an older version still load. An
// empty optional is written as null or left out, as the record's format
// wants. A record that is not a JSON object is refused with its name.
//
// A record whose members may also arrive with another type (a record that has
// to survive damage rather than be refused) says so in its format:
//
//   QUELVO_JSON_RECORD(PinRecord, "pin", (json_record::Format{AbsentField::Null,
//                      OtherType::Default}), member_id, ...)
//
// A record read from a list that must not fail on one damaged item may also
// read a value that is not an object as the record with every member missing:
//
//   (json_record::Format{AbsentField::Null, OtherType::Default, NotObject::Default})
//
// The sale records, which also travel to the server and come back from
// records written by older versions, convert instead: a number may be a
// decimal text ("12.50"), a text may be a number, and an amount is written
// without decimals when it is whole (12, not 12.0), as the server writes it:
//
//   QUELVO_JSON_RECORD(Payment, "payment", kSaleRecord, method, amount)
//
// A member with a rule of its own (another default for a missing value, a
// value it also accepts, a value left out when it says nothing) specialises
// its reader or its writer before the field list, at global scope of the
// same .cpp file:
//
//   template <>
//   void json_record::readField<&PinRecord::iterations>(const Json& j, const char* name,
//                                                       int& out, json_record::Format) {...}
//   template <>
//   void json_record::writeField<&Line::discount_percent>(Json& j, const char* name,
//                                                         const double& value, Format) {...}

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "base/json.h"
#include "base/json_fields.h"

enum class AbsentField { Null, Omit };

// What reading does with a member whose value has another type than the
// member's: refuse the record; keep the member's default as if it were
// missing; or convert what reads sensibly (a number from a decimal text, a
// text from a number, a flag from a number) and keep the default for the
// rest.
enum class OtherType { Refuse, Default, Convert };

// How a floating-point member is written: as it is, or without decimals when
// it holds a whole amount.
enum class Numbers { AsTyped, Whole };

// What reading does with a value that is not a JSON object: refuse it with the
// record's name, or read it as a record with every member missing.
enum class NotObject { Refuse, Default };

namespace json_record {

struct Format {
    AbsentField absent = AbsentField::Null;
    OtherType otherType = OtherType::Refuse;
    NotObject notObject = NotObject::Refuse;
    Numbers numbers = Numbers::AsTyped;

    constexpr Format(AbsentField absentRule, OtherType otherTypeRule = OtherType::Refuse,
                     NotObject notObjectRule = NotObject::Refuse,
                     Numbers numbersRule = Numbers::AsTyped)
        : absent(absentRule),
          otherType(otherTypeRule),
          notObject(notObjectRule),
          numbers(numbersRule) {}
};

// The format of the sale records (see above).
inline constexpr Format kSaleRecord{AbsentField::Null, OtherType::Convert, NotObject::Default,
                                    Numbers::Whole};

[[noreturn]] void refuse(const char* record);

// Whether `j` holds members to read; a value that is not an object is refused
// unless the format reads it as a record with every member missing.
inline bool acceptObject(const Json& j, const char* record, Format format) {
    if (j.is_object()) return true;
    if (format.notObject == NotObject::Default) return false;
    refuse(record);
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// Whether a JSON value has the kind a member of type T is read from.
template <typename T>
bool fits(const Json& value) {
    if constexpr (std::is_same_v<T, Json>) {
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value.is_string();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value.is_boolean();
    } else if constexpr (std::is_arithmetic_v<T>) {
        return value.is_number();
    } else if constexpr (IsVector<T>::value) {
        return value.is_array();
    } else {
        return value.is_object();
    }
}

// The JSON of one value in the record's format.
template <typename T>
Json written(const T& value, Format format) {
    if constexpr (std::is_floating_point_v<T>) {
        if (format.numbers == Numbers::Whole) return json_fields::numberJson(value);
        return Json(value);
    } else if constexpr (IsVector<T>::value) {
        if constexpr (std::is_floating_point_v<typename T::value_type>) {
            Json list = Json::array();
            for (const auto& item : value) list.push_back(written(item, format));
            return list;
        } else {
            return Json(value);
        }
    } else {
        return Json(value);
    }
}

template <typename T>
void write(Json& j, const char* name, const T& value, Format format) {
    j[name] = written(value, format);
}

template <typename T>
void write(Json& j, const char* name, const std::optional<T>& value, Format format) {
    if (value) {
        j[name] = written(*value, format);
    } else if (format.absent == AbsentField::Null) {
        j[name] = nullptr;
    }
}

// The value a member is read from: none when it is missing, null, or of
// another kind in a format that lets such a value count as missing.
template <typename T>
const Json* present(const Json& j, const char* name, Format format) {
    auto found = j.find(name);
    if (found == j.end() || found->is_null()) return nullptr;
    if (format.otherType == OtherType::Default && !fits<T>(*found)) return nullptr;
    return &*found;
}

// Reads `value` into `out` in the record's format; false, with `out` as it
// was, when a converting format finds nothing it can read there.
template <typename T>
bool readValue(const Json& value, T& out, Format format) {
    if (format.otherType != OtherType::Convert) {
        value.get_to(out);
        return true;
    }
    if constexpr (std::is_same_v<T, Json>) {
        out = value;
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = json_fields::textOf(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean() && !value.is_number()) return false;
        out = value.is_boolean() ? value.get<bool>() : value.get<double>() != 0;
    } else if constexpr (std::is_arithmetic_v<T>) {
        const std::optional<double> number = json_fields::numberOf(value);
        if (!number) return false;
        if constexpr (std::is_integral_v<T>) {
            // Only a whole number the member can hold; anything else would
            // be cut or wrapped into another value.
            const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
            const double lowest = std::is_signed_v<T> ? -limit : 0.0;
            if (std::trunc(*number) != *number || *number < lowest || *number >= limit)
                return false;
        }
        out = static_cast<T>(*number);
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array()) return false;
        out.clear();
        for (const Json& item : value) {
            typename T::value_type element{};
            readValue(item, element, format);
            out.push_back(std::move(element));
        }
    } else {
        if (!value.is_object()) return false;
        value.get_to(out);
    }
    return true;
}

template <typename T>
void read(const Json& j, const char* name, T& out, Format format) {
    if (const Json* value = present<T>(j, name, format)) readValue(*value, out, format);
}

template <typename T>
void read(const Json& j, const char* name, std::optional<T>& out, Format format) {
    out.reset();
    if (const Json* value = present<T>(j, name, format)) {
        T item{};
        if (readValue(*value, item, format)) out = std::move(item);
    }
}

// The reader and the writer of one member; specialised for a member with a
// rule of its own.
template <auto Member, typename T>
void readField(const Json& j, const char* name, T& out, Format format) {
    read(j, name, out, format);
}
template <auto Member, typename T>
void writeField(Json& j, const char* name, const T& value, Format format) {
    write(j, name, value, format);
}

}  // namespace json_record

#define QUELVO_JSON_RECORD_WRITE(field) \
    ::json_record::writeField<&Record::field>(j, #field, value.field, format);
#define QUELVO_JSON_RECORD_READ(field) \
    ::json_record::readField<&Record::field>(j, #field, value.field, format);

// Defines to_json and from_json of `Type` from its field list; place it in a
// .cpp file, beside the declarations of the two functions in the header.
// `formatRule` is an AbsentField or a json_record::Format (in parentheses).
#define QUELVO_JSON_RECORD(Type, recordName, formatRule, ...)                            \
    void to_json(Json& j, const Type& value) {                                           \
        using Record = Type;                                                             \
        j = Json::object();                                                              \
        [[maybe_unused]] constexpr ::json_record::Format format = formatRule;            \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(QUELVO_JSON_RECORD_WRITE, __VA_ARGS__)) \
    }                                                                                    \
    void from_json(const Json& j, Type& value) {                                         \
        using Record = Type;                                                             \
        [[maybe_unused]] constexpr ::json_record::Format format = formatRule;            \
        const bool members = ::json_record::acceptObject(j, recordName, format);         \
        value = Type{};                                                                  \
        if (!members) return;                                                            \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(QUELVO_JSON_RECORD_READ, __VA_ARGS__))  \
    }

// Declares the pair in a header.
#define QUELVO_JSON_RECORD_DECLARE(Type)      \
    void to_json(Json& j, const Type& value); \
    void from_json(const Json& j, Type& value);
