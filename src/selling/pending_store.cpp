/*
 * Writes and releases the single pending charge record, each as one batch within the store's
 * section, which `turn` holds until the coroutine ends.
 */
#include "selling/pending_store.h"

namespace selling {

QCoro::Task<void> storePending(Store* store, PendingCharge pending, bool clearPrepaid) {
    auto turn = co_await store->section().enter();
    std::vector<KvRecord> batch{{kPendingChargeKey, Json(pending).dump()}};
    if (clearPrepaid) batch.push_back({terminal::kPrepaidKey, std::nullopt});
    co_await store->write(std::move(batch));
}

QCoro::Task<bool> releasePending(Store* store, std::string key,
                                 std::optional<terminal::CardRecord> prepaid) {
    auto turn = co_await store->section().enter();
    // Read inside the section, so the record compared with `key` is still the stored one when the
    // batch is written.
    const std::optional<std::string> stored = co_await store->get(kPendingChargeKey);
    auto batch = pendingRemoval(stored, key, prepaid);
    if (!batch) co_return false;
    co_await store->write(std::move(*batch));
    co_return true;
}

}  // namespace selling
