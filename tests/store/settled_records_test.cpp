// Settled records: a listing that passes over what its writer marked as
// settled, in every store, and what happens to files written without the mark
// (by an earlier build, or by one that knows nothing of it).

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/errors.h"
#include "store/memory_store.h"
#include "store/open_store.h"
#include "store/sql_store.h"
#include "fake_key_protector.h"
#include "raw_database.h"
#include "run_task.h"

namespace {

std::vector<std::string> keysOf(const std::vector<KvPair>& pairs) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : pairs) keys.push_back(key);
    return keys;
}

using Keys = std::vector<std::string>;

struct Opened {
    std::shared_ptr<Store> store;
    std::function<std::shared_ptr<Store>()> reopen;  // empty: the store lives in memory only
};

class SettledRecordsTest : public ::testing::TestWithParam<const char*> {
protected:
    std::string path() const { return m_dir.filePath("quelvo-zereraz.db").toStdString(); }

    std::shared_ptr<Store> make() {
        const std::string kind = GetParam();
        if (kind == "memory") return std::make_shared<MemoryStore>();
        if (kind == "sql") return std::shared_ptr<Store>(test::runTask(SqlStore::open(path())));
        return std::shared_ptr<Store>(test::runTask(openStore(path(), m_protector, "linux")));
    }
    bool persistent() const { return std::string(GetParam()) != "memory"; }

    QTemporaryDir m_dir;
    std::shared_ptr<test::FakeKeyProtector> m_protector =
        std::make_shared<test::FakeKeyProtector>();
};

// What the writer marks is what the listing passes over; the plain listing
// and single reads are unchanged; a later write without the mark, a deletion
// and a mark given afterwards all count.
TEST_P(SettledRecordsTest, TheListingPassesOverWhatWasWrittenOrMarkedSettled) {
    auto store = make();
    test::runTask(store->write({{"device:event:0000000001", "{\"n\":1}", Settling::Settled},
                                {"device:event:0000000002", "{\"n\":2}"},
                                {"device:event:0000000003", "{\"n\":3}", Settling::Settled},
                                {"device:eventual", "{}"},
                                {"pin:m1", "{}"}}));
    EXPECT_EQ(keysOf(test::runTask(store->listUnsettled("device:event:"))),
              (Keys{"device:event:0000000002"}));
    EXPECT_EQ(test::runTask(store->list("device:event:")).size(), 3u);
    EXPECT_EQ(test::runTask(store->get("device:event:0000000001")), "{\"n\":1}");

    // Written again without the mark: to be read again. Settled afterwards: passed over.
    test::runTask(store->write({{"device:event:0000000003", "{\"n\":33}"}}));
    test::runTask(store->settle({"device:event:0000000002", "device:event:0000000009"}));
    const auto unsettled = test::runTask(store->listUnsettled("device:event:"));
    ASSERT_EQ(keysOf(unsettled), (Keys{"device:event:0000000003"}));
    EXPECT_EQ(unsettled.front().second, "{\"n\":33}");

    // A deleted key that comes back is a new record, unsettled.
    test::runTask(store->write({{"device:event:0000000001", std::nullopt}}));
    EXPECT_EQ(test::runTask(store->listUnsettled("device:event:")).size(), 1u);
    test::runTask(store->write({{"device:event:0000000001", "{\"n\":100}"}}));
    EXPECT_EQ(keysOf(test::runTask(store->listUnsettled("device:event:"))),
              (Keys{"device:event:0000000001", "device:event:0000000003"}));

    if (!persistent()) return;
    store.reset();
    store = make();
    EXPECT_EQ(keysOf(test::runTask(store->listUnsettled("device:event:"))),
              (Keys{"device:event:0000000001", "device:event:0000000003"}))
        << "the marks survive a restart";
}

// Records written as open are counted without being read; unknown ones are
// listed to be read; settled ones are neither.
TEST_P(SettledRecordsTest, OpenRecordsAreCountedAndUnknownOnesListed) {
    auto store = make();
    test::runTask(store->write({{"device:event:0000000001", "{\"n\":1}", Settling::Open},
                                {"device:event:0000000002", "{\"n\":2}"},
                                {"device:event:0000000003", "{\"n\":3}", Settling::Settled},
                                {"device:event:0000000004", "{\"n\":4}", Settling::Open},
                                {"pin:m1", "{}", Settling::Open}}));
    UnsettledCount count = test::runTask(store->countUnsettled("device:event:"));
    EXPECT_EQ(count.open, 2);
    ASSERT_EQ(keysOf(count.unknown), (Keys{"device:event:0000000002"}));
    EXPECT_EQ(count.unknown.front().second, "{\"n\":2}");
    EXPECT_EQ(test::runTask(store->listUnsettled("device:event:")).size(), 3u);

    // Written again without a word, an open record is to be read again;
    // deleted, it is gone from the count.
    test::runTask(store->write({{"device:event:0000000001", "{\"n\":11}"},
                                {"device:event:0000000004", std::nullopt}}));
    count = test::runTask(store->countUnsettled("device:event:"));
    EXPECT_EQ(count.open, 0);
    EXPECT_EQ(keysOf(count.unknown), (Keys{"device:event:0000000001", "device:event:0000000002"}));
}

INSTANTIATE_TEST_SUITE_P(EveryStore, SettledRecordsTest,
                         ::testing::Values("memory", "sql", "sealed"),
                         [](const auto& info) { return std::string(info.param); });

class SettledFileTest : public ::testing::Test {
protected:
    std::string path() const { return m_dir.filePath("quelvo-zereraz.db").toStdString(); }
    std::unique_ptr<SqlStore> open() { return test::runTask(SqlStore::open(path())); }
    QTemporaryDir m_dir;
};

// The statements an earlier build runs on the file: its two tables and its
// one write statement, nothing else.
void writeAsBefore(test::RawDatabase& raw, const std::string& key, const std::string& value) {
    raw.exec("INSERT INTO kv (key, value) VALUES ('" + key + "', '" + value +
             "') ON CONFLICT(key) DO UPDATE SET value = excluded.value");
}

// A file made before the mark existed opens with every record to be read,
// keeps its two tables as they were, and takes marks from then on.
TEST_F(SettledFileTest, AFileFromBeforeTheMarkHasEveryRecordUnsettled) {
    {
        test::RawDatabase raw(path());
        raw.exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT)");
        raw.exec("CREATE TABLE IF NOT EXISTS clave (id INTEGER PRIMARY KEY CHECK (id = 1), "
                 "kind TEXT NOT NULL, value TEXT NOT NULL)");
        for (int i = 1; i <= 4; ++i) {
            writeAsBefore(raw, "device:event:000000000" + std::to_string(i),
                          "{\"n\":" + std::to_string(i) + "}");
        }
        raw.exec("INSERT INTO kv (key, value) VALUES ('device:event:0000000005', NULL)");
    }
    auto store = open();
    EXPECT_EQ(test::runTask(store->listUnsettled("device:event:")).size(), 4u);
    EXPECT_EQ(test::runTask(store->list("device:event:")).size(), 4u);
    test::RawDatabase raw(path());
    EXPECT_EQ(raw.column("SELECT sql FROM sqlite_master WHERE name = 'kv'").front(),
              "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value TEXT)");

    test::runTask(store->settle({"device:event:0000000001", "device:event:0000000002"}));
    store.reset();
    store = open();
    EXPECT_EQ(keysOf(test::runTask(store->listUnsettled("device:event:"))),
              (Keys{"device:event:0000000003", "device:event:0000000004"}))
        << "the table is filled once, when it is made, not at every opening";
}

// A mark table of another shape (made by hand) is made again at the next
// opening, every record to be read.
TEST_F(SettledFileTest, AMarkTableOfAnotherShapeIsMadeAgain) {
    {
        auto store = open();
        test::runTask(store->write({{"device:event:0000000001", "{}", Settling::Settled},
                                    {"device:event:0000000002", "{}", Settling::Open}}));
    }
    {
        test::RawDatabase raw(path());
        raw.exec("DROP TABLE kv_unsettled");
        raw.exec("CREATE TABLE kv_unsettled (key TEXT PRIMARY KEY NOT NULL)");
    }
    auto store = open();
    const UnsettledCount count = test::runTask(store->countUnsettled("device:event:"));
    EXPECT_EQ(count.open, 0);
    EXPECT_EQ(keysOf(count.unknown), (Keys{"device:event:0000000001", "device:event:0000000002"}));
    test::runTask(store->write({{"device:event:0000000003", "{}", Settling::Open}}));
    EXPECT_EQ(test::runTask(store->countUnsettled("device:event:")).open, 1);
}

// An earlier build started on a file that has marks keeps them true without
// knowing them: whatever it writes is to be read again.
TEST_F(SettledFileTest, WhatAnEarlierBuildWritesIsReadAgain) {
    {
        auto store = open();
        test::runTask(store->write({{"device:event:0000000005", "{\"queued\":5}", Settling::Open}}));
        test::runTask(store->write({{"device:event:0000000001", "{\"applied\":1}", Settling::Settled},
                                    {"device:event:0000000002", "{\"applied\":2}", Settling::Settled},
                                    {"device:event:0000000003", "{\"applied\":3}", Settling::Settled}}));
        ASSERT_EQ(test::runTask(store->countUnsettled("device:event:")).open, 1);
    }
    {
        test::RawDatabase raw(path());
        writeAsBefore(raw, "device:event:0000000001", "{\"queued\":1}");
        raw.exec("UPDATE kv SET value = NULL WHERE key = 'device:event:0000000002'");
        writeAsBefore(raw, "device:event:0000000002", "{\"queued\":2}");
        writeAsBefore(raw, "device:event:0000000004", "{\"queued\":4}");
        writeAsBefore(raw, "device:event:0000000005", "{\"queued\":55}");
        raw.exec("DELETE FROM kv WHERE key = 'device:event:0000000003'");
    }
    auto store = open();
    EXPECT_EQ(keysOf(test::runTask(store->listUnsettled("device:event:"))),
              (Keys{"device:event:0000000001", "device:event:0000000002",
                    "device:event:0000000004", "device:event:0000000005"}));
    EXPECT_EQ(test::runTask(store->countUnsettled("device:event:")).open, 0)
        << "what the earlier build wrote under an open key is to be read";
    test::runTask(store->write({{"device:event:0000000003", "{\"queued\":3}"}}));
    EXPECT_EQ(test::runTask(store->listUnsettled("device:event:")).size(), 5u);
}

// A batch that fails leaves the marks as they were, as it leaves the values.
TEST_F(SettledFileTest, ABatchThatFailsLeavesTheMarksAsTheyWere) {
    auto store = open();
    test::runTask(store->write({{"device:event:0000000001", "{}"}}));
    test::RawDatabase(path()).exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'device:event:0000000002' "
        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    EXPECT_THROW(test::runTask(store->write({{"device:event:0000000001", "{}", Settling::Settled},
                                             {"device:event:0000000002", "{}", Settling::Settled}})),
                 SqlError);
    EXPECT_EQ(keysOf(test::runTask(store->listUnsettled("device:event:"))),
              (Keys{"device:event:0000000001"}));
}

// Sealed values listed as unsettled are opened like any other: one edited by
// hand fails with its key.
TEST(SettledSealedTest, UnsettledValuesAreOpenedAndADamagedOneFailsWithItsKey) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("quelvo-zereraz.db").toStdString();
    auto protector = std::make_shared<test::FakeKeyProtector>();
    {
        auto store = test::runTask(openStore(file, protector, "linux"));
        test::runTask(store->write({{"device:event:0000000001", "{\"a\":1}", Settling::Settled},
                                    {"device:event:0000000002", "{\"a\":2}"}}));
        const auto listed = test::runTask(store->listUnsettled("device:event:"));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed.front().second, "{\"a\":2}");
    }
    {
        test::RawDatabase raw(file);
        const std::string copied = *raw.value("device:event:0000000001");
        raw.exec("UPDATE kv SET value = '" + copied + "' WHERE key = 'device:event:0000000002'");
    }
    auto store = test::runTask(openStore(file, protector, "linux"));
    try {
        test::runTask(store->listUnsettled("device:event:"));
        FAIL() << "a value copied under another key must not open";
    } catch (const LocalDataError& error) {
        EXPECT_EQ(error.key(), "device:event:0000000002");
    }
}

}  // namespace
