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

#include <optional>
#include <stdexcept>
#include <string>

#include "base/json.h"

enum class AbsentField { Null, Omit };

namespace json_record {

[[noreturn]] void refuse(const char* record);

inline void requireObject(const Json& j, const char* record) {
    if (!j.is_object()) refuse(record);
}

template <typename T>
void write(Json& j, const char* name, const T& value, AbsentField) {
    j[name] = value;
}

template <typename T>
void write(Json& j, const char* name, const std::optional<T>& value, AbsentField absent) {
    if (value) {
        j[name] = *value;
    } else if (absent == AbsentField::Null) {
        j[name] = nullptr;
    }
}

template <typename T>
void read(const Json& j, const char* name, T& out) {
    auto found = j.find(name);
    if (found != j.end() && !found->is_null()) found->get_to(out);
}

template <typename T>
void read(const Json& j, const char* name, std::optional<T>& out) {
    auto found = j.find(name);
    if (found != j.end() && !found->is_null()) {
        out = found->template get<T>();
    } else {
        out.reset();
    }
}

}  // namespace json_record

#define QUELVO_JSON_RECORD_WRITE(field) ::json_record::write(j, #field, value.field, absent);
#define QUELVO_JSON_RECORD_READ(field) ::json_record::read(j, #field, value.field);

// Defines to_json and from_json of `Type` from its field list; place it in a
// .cpp file, beside the declarations of the two functions in the header.
#define QUELVO_JSON_RECORD(Type, recordName, absentRule, ...)                            \
    void to_json(Json& j, const Type& value) {                                           \
        j = Json::object();                                                              \
        [[maybe_unused]] constexpr AbsentField absent = absentRule;                      \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(QUELVO_JSON_RECORD_WRITE, __VA_ARGS__)) \
    }                                                                                    \
    void from_json(const Json& j, Type& value) {                                         \
        ::json_record::requireObject(j, recordName);                                     \
        value = Type{};                                                                  \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(QUELVO_JSON_RECORD_READ, __VA_ARGS__))  \
    }

// Declares the pair in a header.
#define QUELVO_JSON_RECORD_DECLARE(Type)      \
    void to_json(Json& j, const Type& value); \
    void from_json(const Json& j, Type& value);
