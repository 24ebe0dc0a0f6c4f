/*
 * Keeps a list of fault rules and decides which one, if any, applies to a request. setRules checks
 * and replaces the whole list, and take hands out the first match's delay, status, drop and empty
 * settings and uses up one of its turns if they are limited. One mutex guards the list, so rules
 * can change while requests are being matched.
 */
#include "faults.h"

#include <stdexcept>

namespace demo {

bool Faults::matches(const FaultRule& rule, const std::string& method, const std::string& path) {
    if (!rule.method.empty() && rule.method != method) return false;
    if (!rule.path.empty() && rule.path.back() == '*') {
        return path.compare(0, rule.path.size() - 1, rule.path, 0, rule.path.size() - 1) == 0;
    }
    return rule.path == path;
}

void Faults::setRules(const Json& rules) {
    if (!rules.is_array()) throw std::invalid_argument("rules must be a list");
    // Rules are built aside, so a bad one throws before the current list is touched.
    std::vector<FaultRule> parsed;
    for (const auto& r : rules) {
        if (!r.is_object() || !r.contains("path") || !r["path"].is_string()) {
            throw std::invalid_argument("every rule needs a path");
        }
        FaultRule rule;
        rule.path = r["path"].get<std::string>();
        rule.method = r.value("method", std::string());
        rule.delay_ms = r.value("delay_ms", 0);
        rule.status = r.value("status", 0);
        rule.drop = r.value("drop", false);
        rule.empty = r.value("empty", false);
        rule.times = r.value("times", -1);
        // Zero is refused because take counts down only positive values, so it would act like -1,
        // no limit.
        if (rule.times == 0 || rule.times < -1) throw std::invalid_argument("times must be positive");
        if (rule.delay_ms < 0 || rule.delay_ms > 600000) throw std::invalid_argument("delay_ms out of range");
        if (rule.status != 0 && (rule.status < 400 || rule.status > 599)) {
            throw std::invalid_argument("status must be between 400 and 599");
        }
        if (rule.status != 0 && rule.drop) throw std::invalid_argument("a rule either answers a status or drops");
        parsed.push_back(rule);
    }
    std::lock_guard lock(m_mutex);
    m_rules = std::move(parsed);
}

void Faults::clear() {
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

FaultAction Faults::take(const std::string& method, const std::string& path) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (!matches(*it, method, path)) continue;
        FaultAction action{it->delay_ms, it->status, it->drop, it->empty};
        // With times 2, the second match reaches 0 and erases the rule. The action is copied
        // beforehand and the loop left at once, as the erase invalidates the iterator.
        if (it->times > 0 && --it->times == 0) m_rules.erase(it);
        return action;
    }
    return {};
}

Json Faults::describe() const {
    std::lock_guard lock(m_mutex);
    Json out = Json::array();
    for (const auto& r : m_rules) {
        out.push_back({{"method", r.method}, {"path", r.path}, {"delay_ms", r.delay_ms}, {"status", r.status},
                       {"drop", r.drop}, {"empty", r.empty}, {"times", r.times}});
    }
    return out;
}

bool Faults::refuseFor(int seconds) {
    if (!m_refuse || seconds <= 0) return false;
    m_refuse(seconds);
    return true;
}

}  // namespace demo
