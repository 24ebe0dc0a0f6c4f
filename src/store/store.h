#pragma once
// The local store as the engine sees it: text values under ASCII keys, read one
// at a time or by prefix in key order, written in atomic batches.

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/async_fifo.h"
#include "base/json.h"

using KvPair = std::pair<std::string, std::string>;

// What the writer of a record says about the work left on it, kept beside
// the key in the clear (nothing else is) so that the store can answer
// without opening values: `Settled`, no work left (an outbox event the
// server has applied), so `listUnsettled` passes over it; `Open`, work left
// (an event still to send), so `countUnsettled` counts it without reading
// it; `Unknown`, as any write that says nothing, or a build that knew nothing
// of it: to be read to find out.
enum class Settling { Unknown, Open, Settled };

// One record of a batch; a value of nullopt deletes the key.
struct KvRecord {
    std::string key;
    std::optional<std::string> value;
    Settling settling = Settling::Unknown;
};

// The unsettled records of a prefix: how many were written as open, and
// the others, listed, to be read.
struct UnsettledCount {
    int open = 0;
    std::vector<KvPair> unknown;
};


// Turns a value as stored into the value a listing gives back; given the key
// too. A throw fails the listing.
using ValueTransform = std::function<std::string(std::string_view key, std::string_view value)>;

class Store {
public:
    virtual ~Store() = default;

    // The value text, or nullopt when the key is absent or deleted.
    virtual QCoro::Task<std::optional<std::string>> get(std::string key) = 0;
    // Every (key, value) whose key starts with `prefix`, in ascending key order.
    virtual QCoro::Task<std::vector<KvPair>> list(std::string prefix) = 0;
    // The same listing with each value passed through `transform` as it is
    // read, in key order. A store with a thread of its own calls `transform`
    // there and hands it each value where it lies, so that tens of megabytes
    // are not copied once more before being turned into something else; this
    // default lists, then transforms on the caller's thread.
    virtual QCoro::Task<std::vector<KvPair>> listTransformed(std::string prefix,
                                                             ValueTransform transform);
    // Applies the batch in order, whole or not at all. An empty batch does nothing.
    virtual QCoro::Task<void> write(std::vector<KvRecord> records) = 0;

    // After a store error: when the store is closed, its files are left
    // exactly as they are, so that nothing found beside the database (a
    // write-ahead log of another database, say) is folded into it or removed.
    virtual void keepFilesAsTheyAre() {}

    // The listing of `prefix` without the records last written as settled.
    // A record written by any other means (open, unknown, or by a build that
    // knew nothing of it) is given, so callers still look at what they read;
    // a store that keeps no such mark gives the whole listing, as here.
    virtual QCoro::Task<std::vector<KvPair>> listUnsettled(std::string prefix);
    // The same records, those last written as open only counted; a store that
    // keeps no marks lists them all as unknown, as here.
    virtual QCoro::Task<UnsettledCount> countUnsettled(std::string prefix);
    // Marks records as settled without writing their values again. Only for
    // values read in the same exclusive section, unchanged since; a key
    // without a value is passed over.
    virtual QCoro::Task<void> settle(std::vector<std::string> keys);

    // Read-modify-write operations of the engine, the device book, the
    // catalogue and the card charge records queue here, one after another.
    AsyncFifo& section() { return m_section; }
    // The PIN checks queue here, independently of the section above.
    AsyncFifo& pinQueue() { return m_pinQueue; }

private:
    AsyncFifo m_section;
    AsyncFifo m_pinQueue;
};

// The record for `key`: the JSON text of `value`, or a deletion when `value`
// is null.
KvRecord toRecord(std::string key, const Json& value);

template <typename T>
KvRecord toRecord(std::string key, const std::optional<T>& value) {
    if (!value) return KvRecord{std::move(key), std::nullopt};
    return toRecord(std::move(key), Json(*value));
}

// The parsed value of `key`, or a null Json when the key has no value.
QCoro::Task<Json> readJson(Store& store, std::string key);

// Runs `operation` (a callable returning a QCoro::Task) in the store's
// exclusive section and gives back its result or its failure. An operation
// already inside the section must not call this again on the same store.
template <typename Operation>
auto exclusive(Store& store, Operation operation) -> decltype(operation()) {
    auto turn = co_await store.section().enter();
    co_return co_await operation();
}
