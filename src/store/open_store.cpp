/*
 * Turns a database path into a store ready for use, in an order that lets an interrupted start be
 * resumed. The clave row is read first; if there is none, a random key is protected, inserted and
 * read back. Values still unsealed are then sealed under that key, and only afterwards is the row
 * rewritten with the sealed state. An opening cut short between those two steps finds the fresh
 * state next time and repeats the pass, skipping values that already carry the prefix.
 */
#include "store/open_store.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include "base/base64.h"
#include "base/errors.h"
#include "store/sql_store.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kBlobSize = SealedStore::kKeySize + 1;

[[noreturn]] void failDataKey() {
    throw CodeError("data_key");
}

// Wipes a copy of the key when it goes out of scope.
struct Wipe {
    Bytes& bytes;
    ~Wipe() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct StoredKey {
    Bytes key;
    unsigned char state = KEY_STATE_FRESH;
};

// An empty result means there is no row yet, the one case in which openStore creates a key. A row
// that is there but cannot be used throws instead, because a new key would not open values sealed
// under the old one.
QCoro::Task<std::optional<StoredKey>> readKey(SqlStore& sql, std::shared_ptr<KeyProtector> protector,
                                              std::string platform) {
    auto reading = sql.readClave();
    std::optional<ClaveRow> row = co_await reading;
    if (!row) co_return std::nullopt;
    const bool dpapi = row->kind == "dpapi";
    // Matches protectKey, which never produces a "plain" row on "windows".
    const bool plain = row->kind == "plain" && platform != "windows";
    if (!dpapi && !plain) failDataKey();
    std::optional<Bytes> decoded = base64::decode(row->value);
    if (!decoded) failDataKey();
    Bytes blob;
    // Declared after `blob`, so it is destroyed first, while the bytes still exist, on every way
    // out including a throw.
    Wipe wipe{blob};
    if (dpapi) {
        if (!protector) failDataKey();
        bool opened = false;
        try {
            auto job = [protector, sealed = std::move(*decoded)]() mutable {
                return protector->unprotect(std::move(sealed));
            };
            auto opening = sql.worker()->run(std::move(job));
            blob = co_await opening;
            opened = true;
        } catch (...) {
        }
        // Whatever the protector threw ends as the same code; its own text is not passed on here.
        if (!opened) failDataKey();
    } else {
        blob = std::move(*decoded);
    }
    if (blob.size() != kBlobSize) failDataKey();
    // Of the 33 bytes, the last (index 32) is the state and the 32 before it are the key.
    const unsigned char state = blob.back();
    if (state != KEY_STATE_FRESH && state != KEY_STATE_SEALED) failDataKey();
    co_return StoredKey{Bytes(blob.begin(), blob.end() - 1), state};
}

// The clave row (kind, value) for `key` in `state`. When protection fails the
// failure stands on "windows"; elsewhere the blob is kept unprotected.
QCoro::Task<std::pair<std::string, std::string>> protectKey(std::shared_ptr<StoreWorker> worker,
                                                            std::shared_ptr<KeyProtector> protector,
                                                            std::string platform, Bytes key,
                                                            unsigned char state) {
    Bytes blob = std::move(key);
    Wipe wipe{blob};
    blob.push_back(state);
    std::optional<Bytes> sealed;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing protector takes the same path as one that fails.
        if (!protector) throw std::runtime_error("key protection is not available");
        auto job = [protector, blob]() mutable { return protector->protect(blob); };
        auto protecting = worker->run(std::move(job));
        sealed = co_await protecting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (sealed) co_return std::pair<std::string, std::string>{"dpapi", base64::encode(*sealed)};
    // No sealed bytes means the catch ran, so `failure` is set here.
    if (platform == "windows") std::rethrow_exception(failure);
    co_return std::pair<std::string, std::string>{"plain", base64::encode(blob)};
}

Bytes randomKey() {
    Bytes key(SealedStore::kKeySize);
    // Without this check a failed call could leave the zeros the vector was made with to serve as
    // the key.
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        throw std::runtime_error("the system gave no random bytes for the data key");
    }
    return key;
}

}  // namespace

QCoro::Task<std::unique_ptr<SealedStore>> openStore(std::string databasePath,
                                                    std::shared_ptr<KeyProtector> protector,
                                                    std::string platform) {
    auto opening = SqlStore::open(std::move(databasePath));
    std::unique_ptr<SqlStore> owned = co_await opening;
    // Stays valid after `owned` is moved into the SealedStore below, which then owns the same
    // object.
    SqlStore* sql = owned.get();
    std::shared_ptr<StoreWorker> worker = sql->worker();
    // Until the key opens and every value is sealed, a failure closes the
    // database with its files as found (a write-ahead log beside it may be
    // another database's).
    sql->setKeepFilesOnClose(true);

    auto reading = readKey(*sql, protector, platform);
    std::optional<StoredKey> stored = co_await reading;
    if (!stored) {
        // Even a new key starts as fresh, since the table may already hold values from before
        // there was a key.
        auto protecting = protectKey(worker, protector, platform, randomKey(), KEY_STATE_FRESH);
        const auto row = co_await protecting;
        auto inserting = sql->insertClave(row.first, row.second);
        co_await inserting;
        // Another opening may have written its key meanwhile; whichever row is
        // in the table is the key.
        auto rereading = readKey(*sql, protector, platform);
        stored = co_await rereading;
        if (!stored) failDataKey();
    }
    Wipe wipe{stored->key};
    if (stored->key.size() != SealedStore::kKeySize) failDataKey();

    auto sealed = std::make_unique<SealedStore>(std::move(owned), stored->key, worker);
    if (stored->state == KEY_STATE_SEALED) {
        sql->setKeepFilesOnClose(false);
        co_return sealed;
    }

    // Values written before encryption existed are sealed in one batch; the
    // key's state flips only once they are.
    auto listing = sql->list("");
    std::vector<KvPair> all = co_await listing;
    std::vector<KvRecord> plain;
    for (auto& [key, value] : all) {
        if (value.compare(0, SealedStore::kPrefix.size(), SealedStore::kPrefix) != 0) {
            plain.push_back(KvRecord{std::move(key), std::move(value)});
        }
    }
    // With nothing left to seal, this returns at once and the state still flips below.
    auto sealing = sealed->write(std::move(plain));
    co_await sealing;
    // The same key is protected again because the state byte is inside the blob, which now ends in
    // 1 instead of 0.
    auto protecting = protectKey(worker, protector, platform, stored->key, KEY_STATE_SEALED);
    const auto row = co_await protecting;
    auto updating = sql->updateClave(row.first, row.second);
    co_await updating;
    sql->setKeepFilesOnClose(false);
    co_return sealed;
}
