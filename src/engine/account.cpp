/*
 * Answers from the state whether a charge is open, and from the store how many outbox events are
 * unsent.
 */
#include "engine/account.h"

#include "base/platform.h"

namespace account {

std::string platformName() { return ::platformName(); }

bool chargeUnresolved(const EngineState& state) {
    return !state.pending.is_null() || !state.prepaid.is_null() || !state.attempt.is_null();
}

QCoro::Task<int> countUnsent(std::shared_ptr<Store> store) {
    int unsent = 0;
    const std::vector<KvPair> listed = co_await store->listUnsettled(keys::kEventPrefix);
    for (const auto& [key, text] : listed) {
        // With exceptions off, unreadable text gives a discarded value, which is no object and so
        // counts as unsent.
        const Json event = Json::parse(text, nullptr, false);
        const bool applied = event.is_object() && event.contains("status") && event["status"] == "applied";
        if (!applied) ++unsent;
    }
    co_return unsent;
}

}  // namespace account
