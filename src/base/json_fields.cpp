#include "base/json_fields.h"

#include <charconv>
#include <cmath>

namespace json_fields {

namespace {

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
        if (!view.empty() && view.front() == '+') view.remove_prefix(1);
        double number = 0;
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

}  // namespace json_fields
