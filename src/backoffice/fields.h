#pragma once
// Reading a member of a server record that may be missing, null or of
// another type: the views show an empty text or 0 rather than failing.

#include <QString>

#include "base/json.h"

namespace backoffice {

inline QString textOf(const Json& value, const char* member) {
    if (!value.is_object()) return {};
    const auto found = value.find(member);
    return found != value.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

inline double numberOf(const Json& value, const char* member) {
    if (!value.is_object()) return 0;
    const auto found = value.find(member);
    return found != value.end() && found->is_number() ? found->get<double>() : 0;
}

}  // namespace backoffice
