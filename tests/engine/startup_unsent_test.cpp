// Start-up counts the unsent events from the store's marks: applied events
// settled are not read, events written as still to send are counted without
// being read, and the rest are read, an unreadable one counting as unsent.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "engine/engine.h"
#include "run_task.h"
#include "store/memory_store.h"

namespace {

QCoro::Task<std::shared_ptr<Store>> handOver(std::shared_ptr<MemoryStore> store) {
    std::shared_ptr<Store> result = store;
    co_return result;
}

TEST(StartUpUnsent, CountsFromTheMarksAndReadsTheRest) {
    auto store = std::make_shared<MemoryStore>();
    const auto event = [](int sequence, const char* status) {
        return Json{{"sequence", sequence}, {"status", status}}.dump();
    };
    test::runTask(store->write({
        {"device:event:0000000001", event(1, "applied"), Settling::Settled},
        {"device:event:0000000002", event(2, "queued"), Settling::Open},
        {"device:event:0000000003", event(3, "error"), Settling::Open},
        {"device:event:0000000004", event(4, "applied")},
        {"device:event:0000000005", event(5, "pending")},
        {"device:event:0000000006", "not json"},
    }));
    QNetworkAccessManager network;
    Engine engine([store] { return handOver(store); }, &network);
    engine.start();
    ASSERT_TRUE(test::waitUntil([&] { return engine.state().ready; }));
    ASSERT_FALSE(engine.state().storeError);
    EXPECT_EQ(engine.state().unsent, 4);
}

}  // namespace
