#pragma once
// The store the engine uses: every value is sealed with AES-256-GCM under the
// data key before it reaches the inner store, and opened again when read.
//
// A sealed value is "enc1:" followed by the Base64 of the 12-byte IV, the
// ciphertext and the 16-byte tag. The record's key is the additional data, so
// a value copied under another key does not open. A value that does not open
// is a LocalDataError for its key and is never rewritten by this layer.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"
#include "store/store_worker.h"

class SealedStore : public Store {
public:
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::string_view kPrefix = "enc1:";

    // `dataKey` must be 32 bytes (std::invalid_argument otherwise). Sealing
    // and single reads run on `worker` (the inner store's thread when it has
    // one), or on a worker of this store's own; a listing is opened as the
    // inner store reads it (see Store::listTransformed).
    SealedStore(std::unique_ptr<Store> inner, std::vector<unsigned char> dataKey,
                std::shared_ptr<StoreWorker> worker = {});
    ~SealedStore() override;

    QCoro::Task<std::optional<std::string>> get(std::string key) override;
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override;
    // `transform` is handed each value opened.
    QCoro::Task<std::vector<KvPair>> listTransformed(std::string prefix,
                                                     ValueTransform transform) override;
    QCoro::Task<void> write(std::vector<KvRecord> records) override;
    void keepFilesAsTheyAre() override { m_inner->keepFilesAsTheyAre(); }
    QCoro::Task<std::vector<KvPair>> listUnsettled(std::string prefix) override;
    QCoro::Task<UnsettledCount> countUnsettled(std::string prefix) override;
    QCoro::Task<void> settle(std::vector<std::string> keys) override;

    // The store holding the sealed texts.
    Store& inner() { return *m_inner; }

private:
    struct KeyMaterial;
    // The values opened on the worker, in one job.
    QCoro::Task<std::vector<KvPair>> openAll(std::vector<KvPair> sealed);

    std::unique_ptr<Store> m_inner;
    std::shared_ptr<const KeyMaterial> m_key;
    std::shared_ptr<StoreWorker> m_worker;
};

// One value sealed and opened on the calling thread (the store does the same on
// its worker). `openValue` throws LocalDataError(recordKey) when the text is not
// a sealed value of this key and record.
std::string sealValue(const std::vector<unsigned char>& dataKey, std::string_view recordKey,
                      std::string_view plain);
std::string openValue(const std::vector<unsigned char>& dataKey, std::string_view recordKey,
                      std::string_view sealed);
