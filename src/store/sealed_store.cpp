/*
 * Puts encryption between callers and an inner store: values are sealed on the way in and opened
 * on the way out, while record keys and settling marks pass through as they are. Writes, single
 * reads and the unsettled queries get their values sealed or opened in worker jobs, each with a
 * cipher of its own; listings hand the inner store a transform that opens each value as it is
 * read. Jobs share the key material by pointer, so the key lives until its last user is done and
 * is then wiped. One value that fails to open fails the whole call.
 */
#include "store/sealed_store.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

#include "base/base64.h"
#include "base/errors.h"

struct SealedStore::KeyMaterial {
    std::array<unsigned char, kKeySize> bytes{};
    ~KeyMaterial() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

namespace {

constexpr int kIvSize = 12;
constexpr int kTagSize = 16;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// One AES-256-GCM context set up with the key once and reused for a whole
// batch: only the IV changes from value to value.
class Cipher {
public:
    explicit Cipher(const unsigned char* key) {
        // The contexts are members, made before this body runs, so a throw here still frees them.
        // The IV is left null because seal and open supply one for each value.
        if (!m_seal || !m_open ||
            EVP_EncryptInit_ex(m_seal.get(), EVP_aes_256_gcm(), nullptr, key, nullptr) != 1 ||
            EVP_DecryptInit_ex(m_open.get(), EVP_aes_256_gcm(), nullptr, key, nullptr) != 1) {
            throw std::runtime_error("AES-256-GCM is not available");
        }
    }

    // Seals with `iv`, which must be fresh random bytes never used before.
    std::string seal(std::string_view recordKey, std::string_view plain, const unsigned char* freshIv) {
        // One buffer holds IV, ciphertext and tag in that order. A 5-byte value takes 12 + 5 + 16
        // = 33 bytes, which become 44 Base64 characters, or 49 with the prefix.
        m_buffer.resize(kIvSize + plain.size() + kTagSize);
        unsigned char* iv = m_buffer.data();
        unsigned char* body = m_buffer.data() + kIvSize;
        std::memcpy(iv, freshIv, kIvSize);
        EVP_CIPHER_CTX* c = m_seal.get();
        int length = 0;
        int finalLength = 0;
        // A null cipher and key keep those set in the constructor, so only the IV changes. The
        // update with a null output feeds the record key in as additional data: it is
        // authenticated but not stored. The tag exists only after the final call, so it is fetched
        // last.
        if (EVP_EncryptInit_ex(c, nullptr, nullptr, nullptr, iv) != 1 ||
            EVP_EncryptUpdate(c, nullptr, &length, bytes(recordKey), static_cast<int>(recordKey.size())) != 1 ||
            EVP_EncryptUpdate(c, body, &length, bytes(plain), static_cast<int>(plain.size())) != 1 ||
            EVP_EncryptFinal_ex(c, body + length, &finalLength) != 1 ||
            EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1) {
            throw std::runtime_error("sealing a value failed");
        }
        std::string text(SealedStore::kPrefix);
        text += base64::encode(m_buffer);
        return text;
    }

    // The IV is decoded on its own and the rest straight into the string that
    // is given back, then decrypted in place: a catalogue page is opened with
    // one allocation of its size and no copy.
    std::string open(std::string_view recordKey, std::string_view sealed) {
        if (sealed.substr(0, SealedStore::kPrefix.size()) != SealedStore::kPrefix) {
            throw LocalDataError(std::string(recordKey));
        }
        const std::string_view text = sealed.substr(SealedStore::kPrefix.size());
        const std::optional<std::size_t> size = base64::decodedSize(text);
        // Sixteen characters are exactly the twelve bytes of the IV.
        constexpr std::size_t kIvText = kIvSize / 3 * 4;
        // 28 bytes is the least a sealed value can have: an empty text still carries its IV and
        // tag. The check also keeps the subtractions below from wrapping round.
        if (!size || *size < static_cast<std::size_t>(kIvSize + kTagSize)) {
            throw LocalDataError(std::string(recordKey));
        }
        unsigned char iv[kIvSize];
        // Sized for ciphertext and tag together. For 33 decoded bytes that is 21, of which the
        // first 5 are the text and the last 16 the tag, cut off by the resize at the end.
        std::string plain(*size - kIvSize, '\0');
        auto* body = reinterpret_cast<unsigned char*>(plain.data());
        if (!base64::decodeInto(text.substr(0, kIvText), iv) ||
            !base64::decodeInto(text.substr(kIvText), body)) {
            throw LocalDataError(std::string(recordKey));
        }
        const std::size_t bodySize = plain.size() - kTagSize;
        EVP_CIPHER_CTX* c = m_open.get();
        int length = 0;
        int finalLength = 0;
        unsigned char tag[kTagSize];
        std::memcpy(tag, body + bodySize, kTagSize);
        // The expected tag must be set before the final call, which does the comparison. A wrong
        // key, a different record key or a changed byte shows up only there, after the text has
        // already been decrypted into `plain`.
        if (EVP_DecryptInit_ex(c, nullptr, nullptr, nullptr, iv) != 1 ||
            EVP_DecryptUpdate(c, nullptr, &length, bytes(recordKey), static_cast<int>(recordKey.size())) != 1 ||
            EVP_DecryptUpdate(c, body, &length, body, static_cast<int>(bodySize)) != 1 ||
            EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1 ||
            EVP_DecryptFinal_ex(c, body + length, &finalLength) != 1) {
            // These bytes failed authentication, so they are wiped and never reach the caller.
            OPENSSL_cleanse(plain.data(), plain.size());
            throw LocalDataError(std::string(recordKey));
        }
        plain.resize(bodySize);
        return plain;
    }

private:
    static const unsigned char* bytes(std::string_view text) {
        return reinterpret_cast<const unsigned char*>(text.data());
    }

    std::vector<unsigned char> m_buffer;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> m_seal{EVP_CIPHER_CTX_new()};
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> m_open{EVP_CIPHER_CTX_new()};
};

// Fresh IVs for `count` values, drawn from the system's random source at once.
std::vector<unsigned char> freshIvs(std::size_t count) {
    std::vector<unsigned char> ivs(count * kIvSize);
    // RAND_bytes is skipped for a count of zero, where an empty vector is the right answer.
    if (!ivs.empty() && RAND_bytes(ivs.data(), static_cast<int>(ivs.size())) != 1) {
        throw std::runtime_error("no random bytes for the IVs");
    }
    return ivs;
}

// Must run before a Cipher is built or the key is copied: both take 32 bytes from a bare pointer
// and cannot see the real length.
void requireKeySize(const std::vector<unsigned char>& dataKey) {
    if (dataKey.size() != SealedStore::kKeySize) {
        throw std::invalid_argument("the data key must be 32 bytes");
    }
}

}  // namespace

// Without a worker the store makes its own. `dataKey` is this constructor's own copy, wiped once
// its bytes are in the shared material.
SealedStore::SealedStore(std::unique_ptr<Store> inner, std::vector<unsigned char> dataKey,
                         std::shared_ptr<StoreWorker> worker)
    : m_inner(std::move(inner)), m_worker(worker ? std::move(worker) : std::make_shared<StoreWorker>()) {
    requireKeySize(dataKey);
    auto key = std::make_shared<KeyMaterial>();
    std::memcpy(key->bytes.data(), dataKey.data(), kKeySize);
    OPENSSL_cleanse(dataKey.data(), dataKey.size());
    m_key = std::move(key);
}

SealedStore::~SealedStore() {
    // Jobs still queued finish before the members they work with are torn down.
    m_worker->waitForDone();
}

QCoro::Task<std::optional<std::string>> SealedStore::get(std::string key) {
    // The key is passed as a copy because it is needed again below as the additional data.
    auto reading = m_inner->get(key);
    std::optional<std::string> sealed = co_await reading;
    if (!sealed) co_return std::nullopt;
    auto job = [material = m_key, key = std::move(key), sealed = std::move(*sealed)]() -> std::optional<std::string> {
        Cipher cipher(material->bytes.data());
        return cipher.open(key, sealed);
    };
    auto opening = m_worker->run(std::move(job));
    co_return co_await opening;
}

QCoro::Task<std::vector<KvPair>> SealedStore::list(std::string prefix) {
    // Left empty, which makes listTransformed return the opened text unchanged.
    ValueTransform asOpened;
    auto listing = listTransformed(std::move(prefix), std::move(asOpened));
    co_return co_await listing;
}

QCoro::Task<std::vector<KvPair>> SealedStore::listTransformed(std::string prefix,
                                                              ValueTransform transform) {
    // Opened as the inner store reads them, on its thread: no sealed copy of
    // the catalogue's pages is made. The one cipher serves the whole listing.
    auto cipher = std::make_shared<Cipher>(m_key->bytes.data());
    // A Cipher cannot be copied, so the lambda shares it by pointer and keeps it alive for as long
    // as the inner store holds the transform. The context is reused from value to value, so calls
    // must come one at a time.
    ValueTransform open = [cipher, transform = std::move(transform)](std::string_view key,
                                                                     std::string_view sealed) {
        std::string plain = cipher->open(key, sealed);
        return transform ? transform(key, plain) : plain;
    };
    auto listing = m_inner->listTransformed(std::move(prefix), std::move(open));
    co_return co_await listing;
}

QCoro::Task<std::vector<KvPair>> SealedStore::openAll(std::vector<KvPair> sealed) {
    if (sealed.empty()) co_return sealed;
    auto job = [material = m_key, pairs = std::move(sealed)]() mutable {
        Cipher cipher(material->bytes.data());
        for (auto& [key, value] : pairs) value = cipher.open(key, value);
        // `pairs` is a capture, not a local, so without std::move the whole list would be copied.
        return std::move(pairs);
    };
    auto opening = m_worker->run(std::move(job));
    co_return co_await opening;
}

// Few values as a rule (what is left to do), opened in one job.
QCoro::Task<std::vector<KvPair>> SealedStore::listUnsettled(std::string prefix) {
    auto listing = m_inner->listUnsettled(std::move(prefix));
    std::vector<KvPair> sealed = co_await listing;
    auto opening = openAll(std::move(sealed));
    co_return co_await opening;
}

QCoro::Task<UnsettledCount> SealedStore::countUnsettled(std::string prefix) {
    auto counting = m_inner->countUnsettled(std::move(prefix));
    UnsettledCount count = co_await counting;
    // Only the unknown values need opening; the open count is already final.
    auto opening = openAll(std::move(count.unknown));
    count.unknown = co_await opening;
    co_return count;
}

QCoro::Task<void> SealedStore::settle(std::vector<std::string> keys) {
    auto settling = m_inner->settle(std::move(keys));
    co_await settling;
}

QCoro::Task<void> SealedStore::write(std::vector<KvRecord> records) {
    // An empty batch never reaches the inner store, so it costs no job and no transaction.
    if (records.empty()) co_return;
    auto job = [material = m_key, records = std::move(records)]() mutable {
        Cipher cipher(material->bytes.data());
        // Every record gets a 12-byte slot, deletions included, so the offset is simply i * 12:
        // record 2 uses bytes 24 to 35.
        const std::vector<unsigned char> ivs = freshIvs(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            KvRecord& record = records[i];
            // A record without a value is a deletion and passes through unsealed. The inner store
            // sees nothing until the whole batch is sealed, so a failure here writes none of it.
            if (record.value) record.value = cipher.seal(record.key, *record.value, ivs.data() + i * kIvSize);
        }
        return std::move(records);
    };
    auto sealing = m_worker->run(std::move(job));
    std::vector<KvRecord> sealed = co_await sealing;
    auto writing = m_inner->write(std::move(sealed));
    co_await writing;
}

std::string sealValue(const std::vector<unsigned char>& dataKey, std::string_view recordKey,
                      std::string_view plain) {
    requireKeySize(dataKey);
    // The temporary IV vector lives until the end of the full expression, so its pointer stays
    // valid throughout the call.
    return Cipher(dataKey.data()).seal(recordKey, plain, freshIvs(1).data());
}

std::string openValue(const std::vector<unsigned char>& dataKey, std::string_view recordKey,
                      std::string_view sealed) {
    requireKeySize(dataKey);
    // `recordKey` must be the one the value was sealed under, or the tag does not match and this
    // throws.
    return Cipher(dataKey.data()).open(recordKey, sealed);
}
