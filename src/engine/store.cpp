/*
 * Converts between JSON values and stored text: null is written as no value, and absent text reads
 * back as null.
 */
#include "engine/store.h"

KvRecord toRecord(std::string key, const Json& value) {
    if (value.is_null()) return KvRecord{std::move(key), std::nullopt};
    return KvRecord{std::move(key), value.dump()};
}

QCoro::Task<Json> readJson(Store& store, std::string key) {
    auto reading = store.get(std::move(key));
    std::optional<std::string> text = co_await reading;
    if (!text) co_return Json();
    co_return Json::parse(*text);
}
