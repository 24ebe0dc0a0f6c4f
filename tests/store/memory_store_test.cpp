/*
 * Checks the in-memory store and the helpers that turn JSON into records and back. The store's
 * operations are coroutines, so test::runTask runs each one to its end before the next statement,
 * and later reads see the finished writes. A record without a value stands for a deletion, both in
 * a batch and in what toRecord returns.
 */
#include <gtest/gtest.h>

#include "store/memory_store.h"
#include "run_task.h"

namespace {

TEST(MemoryStore, ReadsListsAndDeletesLikeTheDatabase) {
    MemoryStore store;
    test::runTask(store.write({{"pin:2", "b"}, {"pin:10", "a"}, {"pinx", "x"}, {"app:owner", "o"}}));
    test::runTask(store.write({{"app:owner", std::nullopt}, {"pin:3", "c"}}));
    EXPECT_EQ(test::runTask(store.get("app:owner")), std::nullopt);
    // Keys compare as text, so "pin:10" comes before "pin:2". "pinx" has no colon after "pin" and
    // stays out.
    EXPECT_EQ(test::runTask(store.list("pin:")), (std::vector<KvPair>{{"pin:10", "a"}, {"pin:2", "b"}, {"pin:3", "c"}}));
    EXPECT_EQ(test::runTask(store.list("")).size(), 4u);
}

TEST(MemoryStore, FailsTheChosenWriteWholeAndThenWorksAgain) {
    MemoryStore store;
    // The count starts at this call: the next write passes and the one after it fails.
    store.failWrite(2, "disk full");
    test::runTask(store.write({{"a", "1"}}));
    try {
        test::runTask(store.write({{"a", "2"}, {"b", "2"}}));
        FAIL() << "the second write should fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_EQ(store.records(), (std::map<std::string, std::string>{{"a", "1"}}));
    test::runTask(store.write({{"b", "3"}}));
    EXPECT_EQ(test::runTask(store.get("b")), "3");
    // The failed write is counted too: one good, one failed, one good.
    EXPECT_EQ(store.writeCount(), 3);
}

TEST(StoreRecords, ToRecordAndReadJsonRoundTripAndNullMeansDeletion) {
    MemoryStore store;
    Json config = Json::parse(R"({"lang":"ar","backend_url":"https://x","printer":{"kind":"none"}})");
    KvRecord record = toRecord("app:config", config);
    EXPECT_EQ(record.value, R"({"lang":"ar","backend_url":"https://x","printer":{"kind":"none"}})")
        << "fields keep their order";
    EXPECT_EQ(toRecord("app:operator", Json()).value, std::nullopt);
    EXPECT_EQ(toRecord("app:operator", std::optional<Json>()).value, std::nullopt);

    test::runTask(store.write({record}));
    EXPECT_EQ(test::runTask(readJson(store, "app:config")), config);
    EXPECT_TRUE(test::runTask(readJson(store, "app:session")).is_null());
}

}  // namespace
