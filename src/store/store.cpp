/*
 * Fallbacks that build the optional store calls on `list`, and JSON helpers in which a null value
 * and an absent key stand for each other.
 */
#include "store/store.h"

KvRecord toRecord(std::string key, const Json& value) {
    if (value.is_null()) return KvRecord{std::move(key), std::nullopt};
    return KvRecord{std::move(key), value.dump()};
}

QCoro::Task<std::vector<KvPair>> Store::listTransformed(std::string prefix,
                                                        ValueTransform transform) {
    auto listing = list(std::move(prefix));
    std::vector<KvPair> pairs = co_await listing;
    // The views passed in point into the pair itself; `value` is overwritten only once `transform`
    // has returned its new string.
    for (auto& [key, value] : pairs) value = transform(key, value);
    co_return pairs;
}

QCoro::Task<Json> readJson(Store& store, std::string key) {
    auto reading = store.get(std::move(key));
    std::optional<std::string> text = co_await reading;
    if (!text) co_return Json();
    co_return Json::parse(*text);
}

QCoro::Task<std::vector<KvPair>> Store::listUnsettled(std::string prefix) {
    auto listing = list(std::move(prefix));
    co_return co_await listing;
}

QCoro::Task<UnsettledCount> Store::countUnsettled(std::string prefix) {
    auto listing = listUnsettled(std::move(prefix));
    UnsettledCount count;
    // `open` stays 0: with three records listed, the caller gets all three to read.
    count.unknown = co_await std::move(listing);
    co_return count;
}

// With no mark kept, the default `listUnsettled` goes on giving these keys.
QCoro::Task<void> Store::settle(std::vector<std::string>) {
    co_return;
}
