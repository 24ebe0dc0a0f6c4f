/*
 * Reads values out of a request, serialises replies and refusals, and finds the handler for a
 * method and path. Router compares paths as lists of segments; routes are tried in the order they
 * were added, so the first fit wins. The match that yields a handler also fills the parameters,
 * while knowsPath ignores the method.
 */
#include "http_types.h"

namespace demo {

std::string Request::header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

std::optional<std::string> Request::queryValue(const std::string& name) const {
    const auto it = query.find(name);
    if (it == query.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

Json Request::json() const {
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
    // Exceptions are switched off here, so malformed text comes back as a discarded value and gets
    // the same 400 as an array or a bare number.
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw HttpError(400, "El cuerpo de la petición no es un objeto JSON válido", "BAD_JSON");
    }
    return parsed;
}

std::string Reply::text() const {
    if (!raw.empty()) return raw;
    // Invalid UTF-8 is replaced instead of making dump throw.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json HttpError::body() const {
    Json out;
    out["message"] = what();
    if (!m_code.empty()) out["code"] = m_code;
    // Extras go in last, so an extra named message or code replaces the one set above.
    for (auto it = m_extra.begin(); it != m_extra.end(); ++it) out[it.key()] = it.value();
    return out;
}

std::vector<std::string> Router::split(const std::string& path) {
    std::vector<std::string> out;
    size_t pos = 0;
    // Empty pieces are dropped, so "/a//b/" gives {"a", "b"} and a trailing slash makes no
    // difference to matching.
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        if (end > pos) out.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

bool Router::matches(const Route& route, const std::vector<std::string>& segments, std::vector<std::string>* params) {
    if (route.segments.size() != segments.size()) return false;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (route.segments[i] == "{}") {
            if (params) params->push_back(segments[i]);
        } else if (route.segments[i] != segments[i]) {
            // Segments captured before the mismatch must not reach the caller.
            if (params) params->clear();
            return false;
        }
    }
    return true;
}

void Router::add(const std::string& method, const std::string& pattern, Handler handler) {
    m_routes.push_back({method, split(pattern), std::move(handler)});
}

const Handler* Router::match(const std::string& method, const std::string& path, std::vector<std::string>& params) const {
    const auto segments = split(path);
    for (const auto& route : m_routes) {
        if (route.method != method) continue;
        params.clear();
        if (matches(route, segments, &params)) return &route.handler;
    }
    params.clear();
    return nullptr;
}

bool Router::knowsPath(const std::string& path) const {
    const auto segments = split(path);
    for (const auto& route : m_routes) {
        if (matches(route, segments, nullptr)) return true;
    }
    return false;
}

}  // namespace demo
