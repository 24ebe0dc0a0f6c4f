#pragma once
// Requests, answers and routing of the demo server, free of the HTTP library so
// that the routes compile without it.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string remote_addr;
    std::vector<std::string> params;  // the {id} segments of the route, in order

    std::string header(const std::string& lowerName) const;
    // A query value; absent and empty values are both "not given".
    std::optional<std::string> queryValue(const std::string& name) const;
    // The body parsed as a JSON object; an empty body is an empty object.
    Json json() const;
};

struct Reply {
    int status = 200;
    Json body = Json::object();
    std::string raw;  // already-serialised JSON, used instead of `body` when set
    // A file goes as `raw` bytes with `body` = {"content_type": its type}.
};

// A refusal answered as {"message", "code"?, ...extra}.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, std::string message, std::string code = {}, Json extra = Json::object())
        : std::runtime_error(message), m_status(status), m_code(std::move(code)), m_extra(std::move(extra)) {}
    int status() const { return m_status; }
    const std::string& code() const { return m_code; }
    Json body() const;

private:
    int m_status;
    std::string m_code;
    Json m_extra;
};

using Handler = std::function<Reply(const Request&)>;

class Router {
public:
    // `pattern` is a path whose segments may be "{}" (any single segment).
    void add(const std::string& method, const std::string& pattern, Handler handler);
    // The handler of the route, with its captured segments put into `params`.
    const Handler* match(const std::string& method, const std::string& path, std::vector<std::string>& params) const;
    bool knowsPath(const std::string& path) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Handler handler;
    };
    static std::vector<std::string> split(const std::string& path);
    static bool matches(const Route& route, const std::vector<std::string>& segments, std::vector<std::string>* params);
    std::vector<Route> m_routes;
};

}  // namespace demo
