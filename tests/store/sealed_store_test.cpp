/*
 * Checks the layer that encrypts values on their way into another store and decrypts them on the
 * way out. Tests write through the sealed store and look at the inner one to see the stored text,
 * or write to the inner one directly to plant damaged values. Stored text is "enc1:" followed by
 * Base64 of a 12-byte IV, the ciphertext and a 16-byte tag. A value that does not open raises
 * LocalDataError with its key. Most tests use MemoryStore inside; the last uses SqlStore and its
 * worker.
 */
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/errors.h"
#include "store/memory_store.h"
#include "store/sealed_store.h"
#include "store/sql_store.h"
#include "run_task.h"

namespace {

// 32 bytes is the one length the constructor accepts; the tests also open values with this key
// directly.
const std::vector<unsigned char> kKey(32, 0x42);

class SealedStoreTest : public ::testing::Test {
protected:
    SealedStoreTest() {
        auto inner = std::make_unique<MemoryStore>();
        // Taken before the move, which leaves inner empty. The sealed store owns the object, so
        // this pointer is valid as long as m_store lives.
        m_inner = inner.get();
        m_store = std::make_unique<SealedStore>(std::move(inner), kKey);
    }
    // Throws when the key is absent, so a missing record cannot pass for an empty value.
    std::string innerValue(const std::string& key) { return test::runTask(m_inner->get(key)).value(); }

    MemoryStore* m_inner;
    std::unique_ptr<SealedStore> m_store;
};

TEST_F(SealedStoreTest, SealsEachValueWithAFreshIvAndReadsItBack) {
    const std::string json = R"({"seq":7,"total":12.5})";
    test::runTask(m_store->write({{"device:event:0000000007", json}, {"app:owner", json}}));
    const std::string first = innerValue("device:event:0000000007");
    ASSERT_EQ(first.rfind("enc1:", 0), 0u);
    auto raw = base64::decode(first.substr(5));
    ASSERT_TRUE(raw);
    // The JSON has 22 bytes, so 12 + 22 + 16 makes 50.
    EXPECT_EQ(raw->size(), 12 + json.size() + 16) << "IV, ciphertext, tag";
    EXPECT_EQ(openValue(kKey, "device:event:0000000007", first), json);

    test::runTask(m_store->write({{"device:event:0000000007", json}}));
    EXPECT_NE(innerValue("device:event:0000000007"), first) << "a new IV at every write";
    // Sixteen Base64 characters after the prefix encode exactly the 12 IV bytes, so this compares
    // the IVs of two records written with the same JSON.
    EXPECT_NE(innerValue("app:owner").substr(5, 16), innerValue("device:event:0000000007").substr(5, 16));

    EXPECT_EQ(test::runTask(m_store->get("app:owner")), json);
    EXPECT_EQ(test::runTask(m_store->list("device:")), (std::vector<KvPair>{{"device:event:0000000007", json}}));

    test::runTask(m_store->write({{"app:owner", std::nullopt}}));
    EXPECT_EQ(test::runTask(m_store->get("app:owner")), std::nullopt);
    EXPECT_EQ(test::runTask(m_store->get("app:never")), std::nullopt);
}

TEST_F(SealedStoreTest, AValueThatDoesNotOpenFailsWithItsKeyAndIsLeftAsItIs) {
    test::runTask(m_store->write({{"app:auth", R"({"token":"t"})"}, {"app:config", R"({"lang":"es"})"}}));
    const std::string auth = innerValue("app:auth");
    std::string flipped = auth;
    // Characters 5 to 20 encode the IV, so this changes its last one. The replacement is also a
    // Base64 character: decoding works and the tag check has to catch the change.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        std::string text;
    };
    // The sealed text of app:auth holds 12 + 13 + 16 = 41 bytes and so ends in one "=", which the
    // padding case cuts off. The short case has 27 bytes, one less than an IV and a tag need.
    const Case cases[] = {
        {"copied from another key", auth},
        {"plain JSON", R"({"lang":"es"})"},
        {"bad Base64", "enc1:!!!!"},
        {"Base64 without padding", auth.substr(0, auth.size() - 1)},
        {"one character changed", flipped},
        {"too short for IV and tag", "enc1:" + base64::encode(std::vector<unsigned char>(27, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written to the inner store, because the sealed store would encrypt the text and make it
        // valid.
        test::runTask(m_inner->write({{"app:config", c.text}}));
        try {
            test::runTask(m_store->get("app:config"));
            ADD_FAILURE() << "reading should fail";
        } catch (const LocalDataError& error) {
            EXPECT_EQ(error.key(), "app:config");
            EXPECT_STREQ(error.what(), "local_data:app:config");
        }
        EXPECT_THROW(test::runTask(m_store->list("app:")), LocalDataError) << "one bad value fails the listing";
        EXPECT_EQ(innerValue("app:config"), c.text) << "never rewritten";
    }
    EXPECT_EQ(test::runTask(m_store->get("app:auth")), R"({"token":"t"})");
}

// A listing of several megabytes, like the catalogue's pages, is opened as it
// is read: every value still comes back whole and in key order, and a damaged
// value fails the listing with the earliest damaged key.
TEST_F(SealedStoreTest, ALargeListingOpensWholeInOrderAndNamesTheFirstDamagedKey) {
    std::vector<KvRecord> pages;
    std::vector<KvPair> expected;
    for (int i = 0; i < 24; ++i) {
        char key[32];
        // Six padded digits make the text order of the keys equal to the page order, which the
        // comparison with expected relies on.
        std::snprintf(key, sizeof key, "catalog:page:%06d", i);
        // Sizes differ from page to page, so that the runs split unevenly.
        const std::string value(100000 + 37000 * (i % 5), static_cast<char>('a' + i));
        pages.push_back({key, value});
        expected.emplace_back(key, value);
    }
    test::runTask(m_store->write(pages));
    EXPECT_EQ(test::runTask(m_store->list("catalog:page:")), expected);

    // The page numbers ascend in each set, so front() is the earliest damaged key, the one the
    // error has to name.
    for (const std::vector<int>& damaged : {std::vector<int>{23}, std::vector<int>{5, 20}, std::vector<int>{0, 12}}) {
        for (int page : damaged) {
            const std::string key = expected[static_cast<std::size_t>(page)].first;
            // 40 bytes are enough for an IV and a tag, so the value fails at decryption and not at
            // the length check.
            test::runTask(m_inner->write({{key, "enc1:" + base64::encode(std::vector<unsigned char>(40, 7))}}));
        }
        try {
            test::runTask(m_store->list("catalog:page:"));
            ADD_FAILURE() << "the listing should fail";
        } catch (const LocalDataError& error) {
            EXPECT_EQ(error.key(), expected[static_cast<std::size_t>(damaged.front())].first);
        }
        // Seals all the pages again, so damage from one set does not reach the next.
        test::runTask(m_store->write(pages));
    }
}

TEST_F(SealedStoreTest, AFailedInnerWriteChangesNothing) {
    test::runTask(m_store->write({{"device:book", "1"}}));
    // Counts from here, so the next inner write fails although one has already succeeded.
    m_inner->failWrite(1);
    EXPECT_THROW(test::runTask(m_store->write({{"device:book", "2"}, {"device:event:0000000002", "{}"}})),
                 std::runtime_error);
    EXPECT_EQ(test::runTask(m_store->get("device:book")), "1");
    EXPECT_EQ(test::runTask(m_store->get("device:event:0000000002")), std::nullopt);
}

TEST(SealedStore, RefusesAKeyOfAnyOtherLength) {
    EXPECT_THROW(SealedStore(std::make_unique<MemoryStore>(), std::vector<unsigned char>(31, 1)),
                 std::invalid_argument);
    EXPECT_THROW(SealedStore(std::make_unique<MemoryStore>(), std::vector<unsigned char>(33, 1)),
                 std::invalid_argument);
}

TEST(SealedStore, WorksOverTheDatabaseOnItsWorker) {
    QTemporaryDir dir;
    auto sql = test::runTask(SqlStore::open(dir.filePath("q.db").toStdString()));
    // The sealed store takes over sql, so the inner store and its worker are reached through this
    // pointer.
    SqlStore* inner = sql.get();
    SealedStore store(std::move(sql), kKey, inner->worker());
    std::vector<KvRecord> batch;
    for (int i = 0; i < 25000; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "catalog:page:%06d", i);
        batch.push_back({key, "{\"page\":" + std::to_string(i) + "}"});
    }
    test::runTask(store.write(batch));
    const auto listed = test::runTask(store.list("catalog:page:"));
    ASSERT_EQ(listed.size(), 25000u);
    EXPECT_EQ(listed[24999], (KvPair{"catalog:page:024999", "{\"page\":24999}"}));
    EXPECT_EQ(test::runTask(inner->get("catalog:page:000001"))->rfind("enc1:", 0), 0u);

    // Values are opened on the database's thread as its rows are read; one that
    // does not open stops the listing with its key, and the next listing reads
    // from the start again.
    const std::string sealed = *test::runTask(inner->get("catalog:page:012345"));
    // The damaged row sits in the middle of the 25000, so the listing stops with rows read before
    // it and rows still unread.
    test::runTask(inner->write(
        {{"catalog:page:012345", "enc1:" + base64::encode(std::vector<unsigned char>(40, 7))}}));
    try {
        test::runTask(store.list("catalog:page:"));
        ADD_FAILURE() << "the listing should fail";
    } catch (const LocalDataError& error) {
        EXPECT_EQ(error.key(), "catalog:page:012345");
    }
    // Puts back the exact sealed text, so the listing must equal the first one again.
    test::runTask(inner->write({{"catalog:page:012345", sealed}}));
    EXPECT_EQ(test::runTask(store.list("catalog:page:")), listed);
}

}  // namespace
