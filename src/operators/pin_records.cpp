/*
 * Keeps one PIN record per member in the store and checks typed PINs against it without a
 * connection. savePinRecord and deletePinRecords change records, while checkPin reads one, derives
 * a key from the typed PIN and writes the new failure count; all three hold the store's PIN queue
 * when they write, so a check's read and write are not interleaved with the others. Records are
 * read through usableRecord and olderThanValidity, so damaged and expired ones drop out of the
 * list and the check by the same rules.
 */
#include "operators/pin_records.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <QCollator>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "base/json_fields.h"

// A record without its iteration count is one no check accepts (a count of
// 0), never one derived with today's count.
template <>
void json_record::readField<&PinRecord::iterations>(const Json& j, const char* name, int& out,
                                                    json_record::Format) {
    // The range test comes before the cast: 4294967297 cast to int could come out as 1 and pass as
    // a count, while here it becomes 0 and usableRecord refuses the record.
    const auto count = json_fields::strict::integerAt(j, name);
    out = count && std::in_range<int>(*count) ? static_cast<int>(*count) : 0;
}

namespace {

std::string toHex(const unsigned char* bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High half first and two digits per byte, so 0x0a gives "0a" and 32 bytes give 64 digits,
        // the length isHexOfBytes asks for.
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return hex;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of an even-length hex text, or nullopt when it is not one.
std::optional<std::vector<unsigned char>> fromHex(const std::string& hex) {
    // An empty text passes and gives zero bytes, so the derivation functions test for an empty
    // salt themselves.
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<unsigned char> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return bytes;
}

bool isHexOfBytes(const std::string& hex, size_t bytes) {
    return hex.size() == bytes * 2 && fromHex(hex).has_value();
}

// A record that can be checked: readable JSON with a salt, key and count that
// the derivation accepts. Anything else counts as no record at all, so the
// person has to sign in once more with a connection, which writes a new one.
std::optional<PinRecord> usableRecord(const std::string& text) {
    PinRecord record;
    // Whatever the parse or the conversion throws becomes "no record", so one damaged row cannot
    // stop listPinRecords from giving the others.
    try {
        record = Json::parse(text).get<PinRecord>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (record.iterations < 1 || !isHexOfBytes(record.salt, pins::kSaltBytes) ||
        !isHexOfBytes(record.hash, pins::kKeyBytes)) {
        return std::nullopt;
    }
    return record;
}

bool sameKey(const std::string& derivedHex, const std::string& storedHex) {
    if (derivedHex.size() != storedHex.size()) return false;
    // toHex writes lower case but isHexOfBytes lets capitals through, so the stored text is
    // lowered before the bytes are compared.
    std::string stored = storedHex;
    std::transform(stored.begin(), stored.end(), stored.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Takes the same time wherever the first difference lies, so timing does not show how much of
    // the key matched.
    return CRYPTO_memcmp(derivedHex.data(), stored.data(), stored.size()) == 0;
}

// One-record batch. Built outside the coroutines: GCC 12 rejects a braced
// list of records inside a co_await expression.
std::vector<KvRecord> recordBatch(const PinRecord& record);

bool olderThanValidity(const PinRecord& record, const QDateTime& now) {
    const auto saved = parseIsoTime(record.saved_at);
    // A save time that cannot be read counts as too old, and so does an age of exactly the
    // validity period.
    if (!saved) return true;
    return saved->msecsTo(now) >= pins::kValiditySeconds * 1000;
}

}  // namespace

// A damaged field counts as missing: the record is then refused by the check
// of what it holds, and the person signs in once more with a connection.
QUELVO_JSON_RECORD(PinRecord, "pin", (json_record::Format{AbsentField::Null, OtherType::Default}),
                   member_id, name, max_discount, manager, salt, hash, iterations, saved_at,
                   failures, locked_until)

namespace {

std::vector<KvRecord> recordBatch(const PinRecord& record) {
    std::vector<KvRecord> batch;
    batch.push_back(KvRecord{pins::recordKey(record.member_id), Json(record).dump()});
    return batch;
}

}  // namespace

namespace pins {

std::string deriveKeyBlocking(const std::string& pin, const std::string& saltHex, int iterations) {
    const auto salt = fromHex(saltHex);
    if (!salt || salt->empty() || iterations < 1) {
        throw std::invalid_argument("pin derivation: bad salt or iteration count");
    }
    std::array<unsigned char, kKeyBytes> key{};
    if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt->data(),
                          static_cast<int>(salt->size()), iterations, EVP_sha256(),
                          static_cast<int>(key.size()), key.data()) != 1) {
        throw std::runtime_error("pin derivation failed");
    }
    std::string hex = toHex(key.data(), key.size());
    // A plain clearing of a buffer about to go out of scope may be optimised away; OPENSSL_cleanse
    // is not.
    OPENSSL_cleanse(key.data(), key.size());
    return hex;
}

QCoro::Task<std::string> deriveKey(std::string pin, std::string saltHex, int iterations) {
    // Check here: an exception thrown on the worker would reach us only as an
    // opaque QUnhandledException.
    if (!fromHex(saltHex) || saltHex.empty() || iterations < 1) {
        throw std::invalid_argument("pin derivation: bad salt or iteration count");
    }
    // The worker owns its copies of the PIN and salt, and the lambda is mutable so that it can
    // wipe the PIN afterwards.
    auto future = QtConcurrent::run(
        [pin = std::move(pin), saltHex = std::move(saltHex), iterations]() mutable {
            std::string hex;
            try {
                hex = deriveKeyBlocking(pin, saltHex, iterations);
            } catch (const std::exception&) {
                // Empty text carries the failure back across the thread; a derived key has 64
                // digits, so the two cannot be confused.
                hex.clear();
            }
            OPENSSL_cleanse(pin.data(), pin.size());
            return hex;
        });
    std::string hex = co_await future;
    if (hex.empty()) throw std::runtime_error("pin derivation failed");
    co_return hex;
}

std::string newSalt() {
    std::array<unsigned char, kSaltBytes> salt{};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        throw std::runtime_error("no random bytes for a PIN salt");
    }
    return toHex(salt.data(), salt.size());
}

QCoro::Task<PinRecord> savePinRecord(Store& store, PinHolder holder, std::string pin, Clock clock) {
    PinRecord record;
    record.member_id = holder.member_id;
    record.name = holder.name;
    record.max_discount = holder.max_discount;
    record.manager = holder.manager;
    record.salt = newSalt();
    record.iterations = kIterations;
    // The slow derivation runs before the queue is entered, so waiting checks are not held up by
    // it.
    auto derivation = deriveKey(std::move(pin), record.salt, record.iterations);
    record.hash = co_await std::move(derivation);
    record.failures = 0;
    record.locked_until.reset();
    // Queued behind any running check, so that its count cannot overwrite the
    // fresh record.
    auto turn = co_await store.pinQueue().enter();
    // Read after the wait for the queue, so the validity period starts at the write.
    record.saved_at = isoText(clock());
    co_await store.write(recordBatch(record));
    co_return record;
}

QCoro::Task<std::vector<PinRecord>> listPinRecords(Store& store, Clock clock, QLocale locale) {
    const auto rows = co_await store.list(kKeyPrefix);
    const QDateTime now = clock();
    std::vector<PinRecord> records;
    for (const auto& [key, text] : rows) {
        auto record = usableRecord(text);
        // Locked records stay in the list; checkPin is what refuses them.
        if (!record || olderThanValidity(*record, now)) continue;
        records.push_back(std::move(*record));
    }
    QCollator collator(locale);
    // Stable, so people whose names compare equal keep the order of the store's rows.
    std::stable_sort(records.begin(), records.end(),
                     [&collator](const PinRecord& a, const PinRecord& b) {
                         return collator.compare(QString::fromStdString(a.name),
                                                 QString::fromStdString(b.name)) < 0;
                     });
    co_return records;
}

QCoro::Task<void> deletePinRecords(Store& store, std::vector<std::string> memberIds) {
    if (memberIds.empty()) co_return;
    std::vector<KvRecord> batch;
    batch.reserve(memberIds.size());
    for (const auto& id : memberIds) batch.push_back(KvRecord{recordKey(id), std::nullopt});
    auto turn = co_await store.pinQueue().enter();
    co_await store.write(std::move(batch));
}

QCoro::Task<PinRecord> checkPin(Store& store, std::string memberId, std::string pin, Clock clock) {
    // The turn is held through the derivation and the write. Two quick wrong attempts after 2
    // failures count 3 and then 4; without the queue both could read 2 and write 3.
    auto turn = co_await store.pinQueue().enter();
    const std::string key = recordKey(memberId);
    const auto text = co_await store.get(key);
    std::optional<PinRecord> found = text ? usableRecord(*text) : std::nullopt;
    // A missing record and a damaged one give the same reason.
    if (!found) throw PinRefusedError(PinRefusal{"unknown", std::nullopt, 0});
    PinRecord record = std::move(*found);

    const QDateTime now = clock();
    if (olderThanValidity(record, now))
        throw PinRefusedError(PinRefusal{"expired", std::nullopt, 0});
    // Tested before the derivation, so during a lock even the right PIN is refused and the count
    // stays as it is.
    if (record.locked_until) {
        const auto until = parseIsoTime(*record.locked_until);
        if (until && *until > now) {
            throw PinRefusedError(PinRefusal{"locked", record.locked_until, 0});
        }
    }

    auto derivation = deriveKey(std::move(pin), record.salt, record.iterations);
    const std::string derived = co_await std::move(derivation);
    if (sameKey(derived, record.hash)) {
        if (record.failures != 0 || record.locked_until) {
            record.failures = 0;
            record.locked_until.reset();
            co_await store.write(recordBatch(record));
        }
        co_return record;
    }

    // With 3 stored failures this gives 4 and leaves 5 - 4 = 1 attempt; with 4 stored it gives 5
    // and locks.
    const int failures = record.failures + 1;
    if (failures >= kMaxFailures) {
        // The lock replaces the count, so five new attempts are open once it has run out.
        record.failures = 0;
        record.locked_until = isoText(now.addSecs(kLockSeconds));
        co_await store.write(recordBatch(record));
        throw PinRefusedError(PinRefusal{"locked", record.locked_until, 0});
    }
    record.failures = failures;
    record.locked_until.reset();
    co_await store.write(recordBatch(record));
    throw PinRefusedError(PinRefusal{"wrong", std::nullopt, kMaxFailures - failures});
}

}  // namespace pins
