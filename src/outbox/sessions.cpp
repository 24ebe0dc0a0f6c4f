/*
 * Stores a register session read from the server only while that read is still current, and picks
 * single values out of JSON that may lack them. guardedWrite enters the store's exclusive section
 * and hands over to guardedWriteLocked, which does the checks and the write. The shared
 * Generations counter is only read here; whoever opens or closes a session has to advance it.
 */
#include "outbox/sessions.h"

namespace sessions {

namespace {

QCoro::Task<bool> guardedWriteLocked(std::shared_ptr<Store> store,
                                     std::shared_ptr<const Generations> generations,
                                     std::string registerId, Json session, int generation) {
    // A read that started at generation 3 and now finds 4 is dropped before the store is touched.
    if (generation != generations->current()) co_return false;
    std::optional<std::string> text = co_await store->get(kRegisterKey);
    if (!text) co_return false;
    // With exceptions off, malformed text parses to a discarded value, which is not an object and
    // so fails the next check instead of throwing.
    Json stored = Json::parse(*text, nullptr, false);
    if (!stored.is_object() || stored.value("id", Json()) != registerId) co_return false;
    // Checked again: an open or close may have started while the register was read.
    if (generation != generations->current()) co_return false;
    // Null must become nullopt here, because dump() would store the text "null" instead of
    // clearing the key.
    std::vector<KvRecord> batch{
        KvRecord{kSessionKey,
                 session.is_null() ? std::nullopt : std::optional<std::string>(session.dump())}};
    co_await store->write(std::move(batch));
    co_return true;
}

}  // namespace

QCoro::Task<bool> guardedWrite(std::shared_ptr<Store> store,
                               std::shared_ptr<const Generations> generations,
                               std::string registerId, Json session, int generation) {
    // Capturing by reference works because this coroutine's frame lives until the awaited section
    // ends. The lambda moves its arguments out, so it can run only once.
    co_return co_await exclusive(*store, [&] {
        return guardedWriteLocked(store, generations, std::move(registerId), std::move(session),
                                  generation);
    });
}

std::optional<std::string> openSessionId(const Json& registers, const std::string& registerId) {
    if (!registers.is_array()) return std::nullopt;
    for (const Json& entry : registers) {
        if (!entry.is_object() || entry.value("id", Json()) != registerId) continue;
        auto open = entry.find("open_session_id");
        if (open != entry.end() && open->is_string() && !open->get<std::string>().empty()) {
            return open->get<std::string>();
        }
        // The first entry with this id decides: a missing, empty or non-text session id means
        // closed, and later entries are not looked at.
        return std::nullopt;
    }
    return std::nullopt;
}

double closedDifference(const Json& closed) {
    if (!closed.is_object()) return 0;
    auto difference = closed.find("difference");
    if (difference == closed.end() || !difference->is_number()) return 0;
    return difference->get<double>();
}

}  // namespace sessions
