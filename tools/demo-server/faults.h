#pragma once
// The fault switch used by recovery tests: chosen paths answer late, answer an
// error status without doing the work, or do the work and then drop the
// connection without answering; and the whole server can refuse connections for
// a while.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

struct FaultRule {
    std::string method;  // empty: any method
    std::string path;    // exact path, or a prefix when it ends with "*"
    int delay_ms = 0;
    int status = 0;      // 0: do the work and answer normally
    bool drop = false;   // do the work, then close the connection without an answer
    bool empty = false;  // with `status`: answer with an empty body
    int times = -1;      // matching requests left; -1: until cleared
};

struct FaultAction {
    int delay_ms = 0;
    int status = 0;
    bool drop = false;
    bool empty = false;
};

class Faults {
public:
    // Replaces every rule with the ones of {"rules": [...]}; throws std::invalid_argument
    // for a malformed rule.
    void setRules(const Json& rules);
    void clear();
    // What to do with this request (and uses up one of a counted rule's times).
    FaultAction take(const std::string& method, const std::string& path);
    Json describe() const;

    // Connections are refused for `seconds`; the HTTP layer installs the hook.
    void setRefuseHook(std::function<void(int seconds)> hook) { m_refuse = std::move(hook); }
    bool refuseFor(int seconds);

private:
    static bool matches(const FaultRule& rule, const std::string& method, const std::string& path);
    mutable std::mutex m_mutex;
    std::vector<FaultRule> m_rules;
    std::function<void(int)> m_refuse;
};

}  // namespace demo
