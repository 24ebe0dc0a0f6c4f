/*
 * Runs SqlStore against real SQLite files in a temporary folder and checks what it promises about
 * ordering, atomic batches, durability, unusable files and memory use while listing. Tests drive
 * the store by running its tasks to completion, and many look at the same file through a second
 * raw connection, which shows what was really committed rather than what the store reports. Tests
 * that need large data on disk write it through one store, let that store close, and only then
 * open the one under test. The callback passed to listTransformed serves as a hook into the middle
 * of a listing: to measure, to change the file, or to throw.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "store/sql_store.h"
#include "raw_database.h"
#include "run_task.h"

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another's file. The stores are
// locals of the test body and are closed before m_dir removes the folder.
class SqlStoreTest : public ::testing::Test {
protected:
    std::string path() const { return m_dir.filePath("quelvo-zereraz.db").toStdString(); }
    // Every call makes a separate store on the same path, so calling it again after the first
    // store is gone acts as a restart.
    std::unique_ptr<SqlStore> open() { return test::runTask(SqlStore::open(path())); }

    QTemporaryDir m_dir;
};

// Six-digit padding makes text order equal numeric order for counts up to a million. The prefix
// may have at most 25 characters: with six digits and the terminator that fills the 32-byte
// buffer, and a longer one would be cut, giving duplicate keys.
std::vector<KvRecord> numbered(int count, const std::string& prefix = "catalog:page:") {
    std::vector<KvRecord> records;
    for (int i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "%s%06d", prefix.c_str(), i);
        records.push_back(KvRecord{key, "{\"i\":" + std::to_string(i) + "}"});
    }
    return records;
}

TEST_F(SqlStoreTest, DeletedKeysReadAsAbsentAndTheirTombstonesGoAtTheNextOpening) {
    {
        auto store = open();
        test::runTask(store->write({{"app:config", "{\"lang\":\"fr\"}"}, {"app:auth", "{}"}, {"app:fiscal", "{}"}}));
        test::runTask(store->write({{"app:auth", std::nullopt}}));
        EXPECT_EQ(test::runTask(store->get("app:auth")), std::nullopt);
        EXPECT_EQ(test::runTask(store->get("app:never")), std::nullopt);
        const auto listed = test::runTask(store->list("app:"));
        EXPECT_EQ(listed, (std::vector<KvPair>{{"app:config", "{\"lang\":\"fr\"}"}, {"app:fiscal", "{}"}}));
        test::RawDatabase raw(path());
        // Both checks are needed: a missing row and a row holding NULL each read as absent through
        // the store, and only the raw connection tells them apart.
        EXPECT_TRUE(raw.hasRow("app:auth")) << "a deletion leaves a tombstone during the run";
        EXPECT_EQ(raw.value("app:auth"), std::nullopt);
    }
    auto reopened = open();
    test::RawDatabase raw(path());
    // The first store was closed at the end of its block, so it is the second opening that removed
    // the row.
    EXPECT_FALSE(raw.hasRow("app:auth"));
    EXPECT_EQ(test::runTask(reopened->get("app:config")), "{\"lang\":\"fr\"}");
}

TEST_F(SqlStoreTest, ListsAPrefixInKeyOrderAndNothingBeyondIt) {
    auto store = open();
    std::vector<KvRecord> records;
    // Given out of order on purpose. Padded to ten digits, 9 sorts before 10 and 1000000000 comes
    // last; unpadded, \"10\" would sort before \"2\".
    for (int sequence : {10, 2, 1000000000, 9, 100}) {
        char key[40];
        std::snprintf(key, sizeof key, "device:event:%010d", sequence);
        records.push_back({key, std::to_string(sequence)});
    }
    records.push_back({"device:book", "{}"});
    records.push_back({"device:eventual", "x"});
    // ';' is the character right after ':', so this is the nearest key past the end of the
    // \"device:\" range and catches an upper bound that is one too wide.
    records.push_back({"device;", "x"});
    records.push_back({"pin:7", "{}"});
    test::runTask(store->write(records));

    std::vector<std::string> order;
    for (const auto& [key, value] : test::runTask(store->list("device:event:"))) order.push_back(value);
    EXPECT_EQ(order, (std::vector<std::string>{"2", "9", "10", "100", "1000000000"}));

    // Seven are the five events, \"device:book\" and \"device:eventual\"; the whole store adds
    // \"device;\" and \"pin:7\" to make nine.
    EXPECT_EQ(test::runTask(store->list("device:")).size(), 7u) << "\"device;\" sorts after the prefix range";
    EXPECT_EQ(test::runTask(store->list("")).size(), 9u) << "the empty prefix lists everything";
    EXPECT_TRUE(test::runTask(store->list("zzz")).empty());
}

TEST_F(SqlStoreTest, ABatchAppliesInOrderAndReplacesExistingKeys) {
    auto store = open();
    test::runTask(store->write({{"a", "1"}, {"b", "1"}}));
    // Order decides the result: \"a\" goes 1, 2, 3 and keeps the last; \"c\" is deleted before it
    // exists, which is no error, and then written as 4. Applied the other way round, \"c\" would
    // be missing.
    test::runTask(store->write({{"a", "2"}, {"a", "3"}, {"b", std::nullopt}, {"c", std::nullopt}, {"c", "4"}}));
    EXPECT_EQ(test::runTask(store->list("")), (std::vector<KvPair>{{"a", "3"}, {"c", "4"}}));
}

TEST_F(SqlStoreTest, ABatchReachesTheDatabaseOnceAndAnEmptyOneNotAtAll) {
    auto store = open();
    std::mutex mutex;
    std::vector<std::size_t> batches;
    // The observer gets the number of records in a batch, so the length of `batches` tells how
    // many times the database was reached and its entries how large each write was.
    store->setWriteObserver([&](std::size_t count) {
        std::lock_guard lock(mutex);
        batches.push_back(count);
    });

    test::runTask(store->write({}));
    EXPECT_TRUE(batches.empty()) << "an empty batch does not touch the database";

    // One entry of 10001 proves the batch was not split. Numbering starts at 0, so the last key is
    // 010000.
    test::runTask(store->write(numbered(10001)));
    EXPECT_EQ(batches, std::vector<std::size_t>{10001});
    EXPECT_EQ(test::runTask(store->list("catalog:page:")).size(), 10001u);
    EXPECT_EQ(test::runTask(store->get("catalog:page:010000")), "{\"i\":10000}");
}

TEST_F(SqlStoreTest, ABatchThatFailsPartWayLeavesNothingBehind) {
    auto store = open();
    test::runTask(store->write({{"device:book", "{\"seq\":1}"}}));
    // The database itself refuses a record after ten thousand were written.
    test::RawDatabase(path()).exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'catalog:page:010003' "
        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");

    auto batch = numbered(12000);
    // Placed first so that the rollback must also restore a replaced value, not just remove the
    // 10003 new rows, 000000 to 010002, that precede the refused one.
    batch.insert(batch.begin(), KvRecord{"device:book", "{\"seq\":2}"});
    try {
        test::runTask(store->write(batch));
        FAIL() << "the batch should have failed";
    } catch (const SqlError& error) {
        EXPECT_STREQ(error.what(), "refused by test");
    }
    EXPECT_TRUE(test::runTask(store->list("catalog:")).empty()) << "the records before it were rolled back";
    EXPECT_EQ(test::runTask(store->get("device:book")), "{\"seq\":1}");

    // The store keeps working after the failure.
    test::runTask(store->write(numbered(3, "pin:")));
    // The trigger is still in place, but it refuses a single catalogue key, so these inserts pass.
    EXPECT_EQ(test::runTask(store->list("pin:")).size(), 3u);
}

TEST_F(SqlStoreTest, AWriteIsVisibleToAnotherConnectionAsSoonAsItReturns) {
    auto store = open();
    test::runTask(store->write({{"device:event:0000000001", "{\"sale\":1}"}}));
    test::RawDatabase other(path());
    // The store is still open here, so the value cannot owe its visibility to a close.
    EXPECT_EQ(other.value("device:event:0000000001"), "{\"sale\":1}");
    // WAL mode is recorded in the database file, which is why a different connection can report
    // it.
    EXPECT_EQ(other.column("PRAGMA journal_mode").front(), "wal");
}

TEST_F(SqlStoreTest, CreatesBothTablesWithTheirExactDefinitions) {
    auto store = open();
    test::RawDatabase raw(path());
    // SQLite keeps the text of the CREATE statement, so this compares spacing and wording as well
    // as columns; a harmless-looking reformatting of the statement fails here.
    EXPECT_EQ(raw.column("SELECT sql FROM sqlite_master WHERE name = 'kv'").front(),
              "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value TEXT)");
    EXPECT_EQ(raw.column("SELECT sql FROM sqlite_master WHERE name = 'clave'").front(),
              "CREATE TABLE clave (id INTEGER PRIMARY KEY CHECK (id = 1), kind TEXT NOT NULL, value TEXT NOT NULL)");
}

// A file that cannot be opened gives the same empty array as an empty file, so callers need a size
// check where the difference matters.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(SqlStoreTest, AFileThatIsNotASoundDatabaseIsReportedAndLeftUntouched) {
    // A healthy database to damage.
    {
        auto store = open();
        test::runTask(store->write(numbered(3000)));
    }
    QByteArray healthy = readAll(m_dir.filePath("quelvo-zereraz.db"));
    // Guards the damage below: with a failed read or a tiny file the loop from byte 8192 would
    // change little or nothing.
    ASSERT_GT(healthy.size(), 40000);
    QByteArray damaged = healthy;
    // The start of the file is left intact so that it still passes as a database by its header;
    // the error must then come from the pages further on, unlike the text file, which fails at the
    // header.
    for (qsizetype i = 8192; i < damaged.size(); i += 3) damaged[i] = char(0xA5);

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    const Case cases[] = {
        {"text file", QByteArray("ventas del lunes\n").repeated(300), "file is not a database"},
        {"damaged pages", damaged, "database disk image is malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = m_dir.filePath(QString::fromLatin1(c.name) + ".db");
        {
            // The inner block closes the file, which flushes its buffer, before the store opens
            // it.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        try {
            test::runTask(SqlStore::open(file.toStdString()));
            // ADD_FAILURE lets the loop go on to the byte comparison and the next case, where FAIL
            // would leave the test.
            ADD_FAILURE() << "opening should fail";
        } catch (const SqlError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(readAll(file), c.bytes) << "the file must not be changed";
    }
}

// Resident kilobytes of this process's mappings of the file at `path`.
double residentKbOfFile(const std::string& path) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return -1;
    double kb = 0;
    bool inFile = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        // A mapping starts with a line such as \"start-end r--s offset device inode path\"; the
        // dash and the four-letter permissions tell it from the \"Name: value\" lines below it.
        // Anonymous mappings have no sixth field. The path is compared whole, so the -wal and -shm
        // files are not counted, and it must contain no spaces.
        if (parts.size() >= 5 && parts[0].contains('-') && parts[1].size() == 4) {
            inFile = parts.size() >= 6 && parts[5].toStdString() == path;
        } else if (inFile && line.startsWith("Rss:")) {
            // From \"Rss:  120 kB\" this takes 120. A file may be mapped in several pieces, so the
            // figures are added up.
            kb += line.mid(4).trimmed().split(' ').front().toDouble();
        }
    }
    return kb;
}

// `count` records of `bytes` bytes each, written to the database file
// itself: the store that writes them closes, which moves them out of the log,
// so that a listing reads them through the map. A listing reads about 4 MB of
// values in one run.
std::vector<KvRecord> largeRecords(int count, std::size_t bytes) {
    std::vector<KvRecord> records;
    for (int i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "catalog:page:%06d", i);
        // Neighbouring records get different letters, so a value returned under the key next to it
        // is noticed.
        records.push_back(KvRecord{key, std::string(bytes, static_cast<char>('a' + i % 26))});
    }
    return records;
}

// The size is asserted first to keep the indexing in range. Every record passed must have a value,
// as it is dereferenced, and a failed ASSERT leaves only this helper, not the calling test.
void expectListed(const std::vector<KvPair>& listed, const std::vector<KvRecord>& records) {
    ASSERT_EQ(listed.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(listed[i].first, records[i].key) << "at " << i;
        ASSERT_EQ(listed[i].second, *records[i].value) << "at " << i;
    }
}

TEST_F(SqlStoreTest, ALargeListingKeepsLittleOfTheFileResidentAsItReadsAndNoneAfter) {
#if !defined(__linux__)
    GTEST_SKIP() << "reads the process's mappings from /proc";
#else
    // 40 MB in values larger than a database page, as a catalogue's pages are.
    const std::vector<KvRecord> records = largeRecords(200, 200000);
    test::runTask(open()->write(records));

    auto store = open();
    // Looked at while the listing reads, from its own thread, once 10 MB are
    // read: the first run may still find what the opening itself mapped.
    double mostResidentKb = 0;
    int seen = 0;
    ValueTransform watch = [&](std::string_view, std::string_view value) {
        if (++seen >= 50) mostResidentKb = std::max(mostResidentKb, residentKbOfFile(path()));
        return std::string(value);
    };
    expectListed(test::runTask(store->listTransformed("catalog:page:", watch)), records);
    // Keeps the upper limit below from passing for nothing: the figure stays 0 if the file was
    // never mapped, and also if smaps could not be read, since -1 never exceeds the starting 0.
    EXPECT_GT(mostResidentKb, 0) << "the listing should read through the map";
    // 8 MB leaves room for about two runs of 4 MB, far below the 40 MB that would pile up if pages
    // were kept.
    EXPECT_LT(mostResidentKb, 8 * 1024) << "the pages read stay mapped as the listing goes on";
    EXPECT_LT(residentKbOfFile(path()), 1024) << "the pages the listing read are still mapped";

    // Both listings start again where a run stopped, the one that passes
    // over settled records too.
    expectListed(test::runTask(store->list("catalog:page:")), records);
    // The records were written without a mark, so the unsettled listing must return the full set.
    expectListed(test::runTask(store->listUnsettled("catalog:page:")), records);

    // The store goes on reading and writing after giving up its map.
    EXPECT_EQ(test::runTask(store->get("catalog:page:000199")), *records[199].value);
    test::runTask(store->write({{"catalog:page:000000", "x"}}));
    EXPECT_EQ(test::runTask(store->get("catalog:page:000000")), "x");
    EXPECT_EQ(test::runTask(store->list("catalog:page:")).size(), records.size());
#endif
}

TEST_F(SqlStoreTest, AListingReadInRunsSeesTheFileAsItWasWhenItBegan) {
    // 12 MB in total, about three runs of 4 MB, which puts records 2000 and 2500 beyond the first
    // run.
    const std::vector<KvRecord> records = largeRecords(3000, 4000);
    test::runTask(open()->write(records));

    auto store = open();
    test::RawDatabase other(path());
    // Another program changes the prefix once the listing is under way: a
    // record of a later run replaced, one deleted, one added at the end.
    ValueTransform meddle = [&](std::string_view key, std::string_view value) {
        // Fires on the second record, when the listing has begun but the later records are still
        // unread. In WAL mode the other connection can commit while this read is open.
        if (key == "catalog:page:000001") {
            other.exec("UPDATE kv SET value = 'changed' WHERE key = 'catalog:page:002500'");
            other.exec("DELETE FROM kv WHERE key = 'catalog:page:002000'");
            other.exec("INSERT INTO kv (key, value) VALUES ('catalog:page:009999', 'added')");
        }
        return std::string(value);
    };
    expectListed(test::runTask(store->listTransformed("catalog:page:", meddle)), records);

    const std::vector<KvPair> after = test::runTask(store->list("catalog:page:"));
    // One deleted and one added leave the count at 3000, so the size alone proves nothing. With
    // 002000 gone, later records move up one place: index 2000 holds 002001 and index 2499 holds
    // 002500.
    ASSERT_EQ(after.size(), records.size());
    EXPECT_EQ(after[2000].first, "catalog:page:002001");
    EXPECT_EQ(after[2499].second, "changed");
    EXPECT_EQ(after.back(), (KvPair{"catalog:page:009999", "added"}));
}

TEST_F(SqlStoreTest, AListingThatFailsInALaterRunLeavesTheStoreWorking) {
    const std::vector<KvRecord> records = largeRecords(3000, 4000);
    test::runTask(open()->write(records));

    auto store = open();
    ValueTransform refuse = [](std::string_view key, std::string_view value) {
        // Thrown from inside the store's own reading loop, after earlier runs have succeeded; it
        // must reach the caller with its type unchanged.
        if (key == "catalog:page:002500") throw std::runtime_error("refused by test");
        return std::string(value);
    };
    EXPECT_THROW(test::runTask(store->listTransformed("catalog:page:", refuse)), std::runtime_error);

    // No read is left open: a batch writes, and another connection sees it.
    test::runTask(store->write(numbered(3, "pin:")));
    EXPECT_EQ(test::RawDatabase(path()).value("pin:000002"), "{\"i\":2}");
    expectListed(test::runTask(store->list("catalog:page:")), records);
}

TEST_F(SqlStoreTest, AMissingFolderIsAnErrorNotACrash) {
    const std::string inside = m_dir.filePath("absent/quelvo-zereraz.db").toStdString();
    EXPECT_THROW(test::runTask(SqlStore::open(inside)), SqlError);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("absent"))) << "the folder is not created here";

    // A file where the folder should be.
    QFile blocker(m_dir.filePath("blocker"));
    // Opening for writing creates the file, so the path below has a regular file where a folder is
    // needed.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(test::runTask(SqlStore::open(m_dir.filePath("blocker/quelvo-zereraz.db").toStdString())), SqlError);
}

}  // namespace
