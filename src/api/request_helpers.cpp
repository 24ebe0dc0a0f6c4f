#include "api/request_helpers.h"

#include <QString>

namespace api::requests {

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// A field of an answer that must be a JSON object. A body that is not one
// (empty or not JSON on a success status) fails with an ordinary error.
Json field(const Json& body, const char* name) {
    if (!body.is_object()) {
        throw std::runtime_error("Respuesta no válida de Quelvo");
    }
    auto found = body.find(name);
    return found == body.end() ? Json(nullptr) : *found;
}

bool truthy(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    return true;
}

// Query values of a filter object, each only when the filter has it.
Json pickQuery(const Json& filter, std::initializer_list<const char*> names) {
    Json query = Json::object();
    if (!filter.is_object()) return query;
    for (const char* name : names) {
        auto found = filter.find(name);
        if (found != filter.end()) query[name] = *found;
    }
    return query;
}

// A filter member as trimmed text; other kinds of value are left as they are.
void trimMember(Json& query, const char* name) {
    auto found = query.find(name);
    if (found != query.end() && found->is_string()) {
        *found = trimmed(found->get<std::string>());
    }
}

void defaultMember(Json& query, const char* name, Json value) {
    if (!query.contains(name) || query[name].is_null()) query[name] = std::move(value);
}

void dropZero(Json& query, const char* name) {
    auto found = query.find(name);
    if (found != query.end() && found->is_number() && found->get<double>() == 0.0) {
        query.erase(found);
    }
}

Json nullWhenEmpty(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

Options post(Json body) {
    Options options;
    options.method = "POST";
    options.body = std::move(body);
    return options;
}

Options get(Json query) {
    Options options;
    options.query = std::move(query);
    return options;
}

Options account(Options options) {
    options.asAccount = true;
    return options;
}

Options timeout(Options options, int ms) {
    options.timeoutMs = ms;
    return options;
}

}  // namespace api::requests
