// Any bytes in place of one stored value, as a damaged or hand-edited
// database holds them, opened by the engine's start-up on a sealed store.
// The first byte picks the record, the second whether the bytes stand there
// as they are (they can never open) or sealed properly under the data key
// (they open, and the record's own reader sees them); the rest is the value.
// The other records are those of a working till. Start-up must end: a value
// that does not open is the local data error of its own key, and a value that
// opens either loads or stops start-up with the local data screen.

#include <array>

#include "base/base64.h"
#include "base/errors.h"
#include "engine/engine.h"
#include "fuzz_support.h"
#include "store/memory_store.h"
#include "store/sealed_store.h"

namespace {

// The records start-up reads (the owner and PIN records are read later, by
// the sign-in and the PIN check).
const std::array<const char*, 15> kKeys = {
    "app:config",          "app:auth",           "app:fiscal",       "app:register",
    "app:session",         "app:operator",       "app:pending-charge", "app:tpe-attempt",
    "app:tpe-prepaid",     "device:book",        "device:event:0000000004", "catalog:meta",
    "catalog:page:000001", "catalog:page:000000", "device:event:0000000001"};

const std::vector<unsigned char> kDataKey(32, 0x5a);

// A registered till with an operator at work, a small catalogue and a queued
// sale; its server is a loopback port that never answers.
std::vector<KvRecord> workingTill() {
    const Json book = {{"device_id", "d1"},
                       {"register_id", "r1"},
                       {"last_sequence", 1},
                       {"series",
                        {{"id", "se1"}, {"code", "T1"}, {"reset_yearly", true}, {"last_number", 1},
                         {"last_year", 2026}, {"last_issue_date", "2026-05-01"}}},
                       {"revoked", false}};
    const std::vector<std::pair<std::string, Json>> records = {
        {"app:config", {{"backend_url", "http://127.0.0.1:9"}, {"lang", "es"}}},
        {"app:auth",
         {{"token", "acct"}, {"email", "ana@tienda.es"}, {"seller_id", "s1"},
          {"seller_name", "Tienda"}, {"account", {{"member_id", "m0"}}}}},
        {"app:fiscal", {{"profile", {{"country", "ES"}}}, {"rules", {{"tax_name", "IVA"}}}}},
        {"app:register", {{"id", "r1"}, {"name", "Caja 1"}}},
        {"app:operator",
         {{"member_id", "m7"}, {"name", "Luis"}, {"max_discount", 10}, {"manager", false},
          {"token", "op"}, {"expires_at", "2999-01-01T00:00:00Z"}}},
        {"device:book", book},
        {"device:event:0000000001",
         {{"client_id", "c1"}, {"sequence", 1}, {"type", "sale"}, {"status", "queued"},
          {"occurred_at", "2026-05-01T10:00:00Z"}, {"payload", {{"total", 1}}}}},
        {"catalog:meta", {{"device_id", "d1"}, {"count", 2}}},
        {"catalog:page:000000",
         Json::array({{{"id", "a"}, {"title", "Pan"}, {"sku", "P1"}, {"ean", "8410000000011"}},
                      {{"id", "b"}, {"title", "Leche"}, {"sku", "L1"}}})},
    };
    std::vector<KvRecord> out;
    for (const auto& [key, value] : records) out.push_back(KvRecord{key, value.dump()});
    return out;
}

QCoro::Task<std::shared_ptr<Store>> opened(std::shared_ptr<Store> store) {
    co_return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    fuzz::Input input(data, size);
    const std::string key = kKeys[input.byte() % kKeys.size()];
    const bool sealedProperly = input.byte() & 1;
    const std::string_view bytes = input.rest();

    // Opening alone, on the bytes and on the bytes dressed as a sealed value.
    for (const std::string& text :
         {std::string(bytes), std::string(SealedStore::kPrefix) + base64::encode(std::vector<unsigned char>(bytes.begin(), bytes.end()))}) {
        try {
            (void)openValue(kDataKey, key, text);
            fuzz::fault("a value opened that was never sealed");
        } catch (const LocalDataError& e) {
            if (e.key() != key) fuzz::fault("the local data error names another key");
        }
    }

    auto inner = std::make_unique<MemoryStore>();
    MemoryStore& raw = *inner;
    auto store = std::make_shared<SealedStore>(std::move(inner), kDataKey);
    if (fuzz::run(store->write(workingTill())).error) fuzz::fault("seeding the store failed");
    const std::string stored = sealedProperly ? sealValue(kDataKey, key, bytes) : std::string(bytes);
    if (fuzz::run(raw.write({KvRecord{key, stored}})).error) fuzz::fault("placing the value failed");

    fuzz::CannedNetwork network;
    bool refused = false;
    {
        Engine engine([store] { return opened(store); }, &network);
        engine.start();
        if (!fuzz::waitFor([&] { return engine.state().ready; })) fuzz::fault("start-up never ended");
        const EngineState& state = engine.state();
        const Screen screen = screenFor(state);
        if (!sealedProperly && !state.storeError) fuzz::fault("a value that cannot open was accepted");
        if (!sealedProperly && *state.storeError != "local_data:" + key) {
            fuzz::fault("the store error names another record");
        }
        if (state.storeError && screen != Screen::LocalData) fuzz::fault("a store error without its screen");
        refused = state.storeError.has_value();
    }
    // What the engine left running ends with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A refused value stays exactly as it was placed: it may hold unsent sales.
    if (refused && raw.records().at(key) != stored) fuzz::fault("start-up rewrote the damaged value");
    return 0;
}
