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
// A member with a rule of its own (another default for a missing value, a
// value it also accepts) specialises its reader before the field list, at
// global scope of the same .cpp file:
//
//   template <>
//   void json_record::readField<&PinRecord::iterations>(const Json& j, const char* name,
//                                                       int& out, json_record::Format) {...}

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "base/json.h"

enum class AbsentField { Null, Omit };

// What reading does with a member whose value has another type than the
// member's: refuse the record, or keep the member's default as if it were
// missing.
enum class OtherType { Refuse, Default };

// What reading does with a value that is not a JSON object: refuse it with the
// record's name, or read it as a record with every member missing.
enum class NotObject { Refuse, Default };

namespace json_record {

struct Format {
    AbsentField absent = AbsentField::Null;
    OtherType otherType = OtherType::Refuse;
    NotObject notObject = NotObject::Refuse;

    constexpr Format(AbsentField absentRule, OtherType otherTypeRule = OtherType::Refuse,
                     NotObject notObjectRule = NotObject::Refuse)
        : absent(absentRule), otherType(otherTypeRule), notObject(notObjectRule) {}
};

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

template <typename T>
void write(Json& j, const char* name, const T& value, Format) {
    j[name] = value;
}

template <typename T>
void write(Json& j, const char* name, const std::optional<T>& value, Format format) {
    if (value) {
        j[name] = *value;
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

template <typename T>
void read(const Json& j, const char* name, T& out, Format format) {
    if (const Json* value = present<T>(j, name, format)) value->get_to(out);
}

template <typename T>
void read(const Json& j, const char* name, std::optional<T>& out, Format format) {
    if (const Json* value = present<T>(j, name, format)) {
        out = value->template get<T>();
    } else {
        out.reset();
    }
}

// The reader of one member; specialised for a member with a rule of its own.
template <auto Member, typename T>
void readField(const Json& j, const char* name, T& out, Format format) {
    read(j, name, out, format);
}

}  // namespace json_record

#define QUELVO_JSON_RECORD_WRITE(field) ::json_record::write(j, #field, value.field, format);
#define QUELVO_JSON_RECORD_READ(field) \
    ::json_record::readField<&Record::field>(j, #field, value.field, format);

// Defines to_json and from_json of `Type` from its field list; place it in a
// .cpp file, beside the declarations of the two functions in the header.
// `formatRule` is an AbsentField or a json_record::Format (in parentheses).
#define QUELVO_JSON_RECORD(Type, recordName, formatRule, ...)                            \
    void to_json(Json& j, const Type& value) {                                           \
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
