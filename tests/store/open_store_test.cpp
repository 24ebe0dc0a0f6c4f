/*
 * Opens a sealed store on a database file in a temporary folder and checks how its encryption key
 * is created, protected, reused and refused. The key lives in the single clave row as Base64 of a
 * blob: 32 key bytes, then a state byte that tells whether the stored values are already sealed.
 * Tests act through openStore, then look at the same file through RawDatabase to see what was
 * really written. Stores are closed by leaving a scope wherever a test imitates a restart.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/errors.h"
#include "store/open_store.h"
#include "store/sql_store.h"
#include "fake_key_protector.h"
#include "raw_database.h"
#include "run_task.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The protector is shared by the openings of one test, so its call count adds up across restarts
// and a blob protected by one opening can be read by the next. Folder and protector are new for
// each test.
class OpenStoreTest : public ::testing::Test {
protected:
    std::string path() const { return m_dir.filePath("quelvo-zereraz.db").toStdString(); }

    std::unique_ptr<SealedStore> open(const std::string& platform = "windows") {
        return test::runTask(openStore(path(), m_protector, platform));
    }

    // The clave row as (kind, value), or empty strings when absent.
    std::pair<std::string, std::string> clave() {
        test::RawDatabase raw(path());
        auto kinds = raw.column("SELECT kind FROM clave WHERE id = 1");
        auto values = raw.column("SELECT value FROM clave WHERE id = 1");
        if (kinds.empty()) return {};
        // Both columns are declared NOT NULL, so a row that exists has two values to dereference.
        return {*kinds.front(), *values.front()};
    }

    // The 33-byte blob behind a "dpapi" row.
    Bytes protectedBlob() { return m_protector->unprotect(*base64::decode(clave().second)); }

    // Goes through SqlStore directly, so the values land in the file unsealed. The store closes
    // when the function returns.
    void writePlain(const std::vector<KvRecord>& records) {
        auto sql = test::runTask(SqlStore::open(path()));
        test::runTask(sql->write(records));
    }

    // The key must exist and have a value, since the optional is dereferenced unchecked.
    std::string rawValue(const std::string& key) { return *test::RawDatabase(path()).value(key); }

    QTemporaryDir m_dir;
    std::shared_ptr<test::FakeKeyProtector> m_protector = std::make_shared<test::FakeKeyProtector>();
};

TEST_F(OpenStoreTest, AFirstOpeningCreatesAProtectedKeyAndValuesSurviveARestart) {
    {
        auto store = open();
        test::runTask(store->write({{"app:config", R"({"lang":"fr"})"}}));
    }
    EXPECT_EQ(clave().first, "dpapi");
    const Bytes blob = protectedBlob();
    ASSERT_EQ(blob.size(), 33u);
    EXPECT_EQ(blob.back(), KEY_STATE_SEALED);
    EXPECT_EQ(m_protector->protectCalls, 2) << "protected fresh, then again once sealed";
    // A search that starts at position 0 can match nowhere but at the front, so a result of 0
    // means the text begins with "enc1:".
    EXPECT_EQ(rawValue("app:config").rfind("enc1:", 0), 0u);

    auto reopened = open();
    EXPECT_EQ(test::runTask(reopened->get("app:config")), R"({"lang":"fr"})");
    // The stored state already says sealed, so reopening has no new key or state to protect.
    EXPECT_EQ(m_protector->protectCalls, 2);
}

TEST_F(OpenStoreTest, APlainDatabaseIsSealedOnceAndOnlyOnce) {
    writePlain({{"app:config", R"({"lang":"ar"})"}, {"device:book", R"({"last_seq":3})"}, {"pin:9", "{}"}});
    {
        auto store = open();
        EXPECT_EQ(test::runTask(store->get("device:book")), R"({"last_seq":3})");
        EXPECT_EQ(test::runTask(store->list("")).size(), 3u);
    }
    EXPECT_EQ(protectedBlob().back(), KEY_STATE_SEALED);
    // Sealing takes a new IV each time, so identical text after the second opening shows that the
    // value was not sealed again.
    const std::string sealedBook = rawValue("device:book");
    ASSERT_EQ(sealedBook.rfind("enc1:", 0), 0u);
    const int protections = m_protector->protectCalls;

    auto again = open();
    EXPECT_EQ(rawValue("device:book"), sealedBook) << "a second opening does not migrate";
    EXPECT_EQ(m_protector->protectCalls, protections);
    EXPECT_EQ(test::runTask(again->get("pin:9")), "{}");
}

TEST_F(OpenStoreTest, AnInterruptedMigrationSealsOnlyWhatIsStillPlain) {
    {
        auto store = open();
        test::runTask(store->write({{"app:auth", R"({"token":"t"})"}}));
    }
    // Back to state 0 with one plain value, as if the last opening stopped
    // between sealing the values and flipping the state.
    Bytes blob = protectedBlob();
    // The key bytes before the state stay as they were, so the value of app:auth can still be
    // opened with this key.
    blob.back() = KEY_STATE_FRESH;
    test::RawDatabase(path()).exec("UPDATE clave SET value = '" + base64::encode(m_protector->protect(blob)) +
                                   "' WHERE id = 1");
    writePlain({{"app:register", R"({"name":"Caja 1"})"}});
    const std::string sealedAuth = rawValue("app:auth");

    auto store = open();
    EXPECT_EQ(rawValue("app:auth"), sealedAuth) << "a sealed value is not sealed twice";
    EXPECT_EQ(rawValue("app:register").rfind("enc1:", 0), 0u);
    EXPECT_EQ(test::runTask(store->get("app:register")), R"({"name":"Caja 1"})");
    EXPECT_EQ(test::runTask(store->get("app:auth")), R"({"token":"t"})");
    EXPECT_EQ(protectedBlob().back(), KEY_STATE_SEALED);
}

TEST_F(OpenStoreTest, AnUnreadableKeyIsDataKey) {
    // 32 key bytes of 7, with the 33rd byte replaced by the state. The bad variants below break
    // one property at a time: the length or the state.
    Bytes goodBlob(33, 7);
    goodBlob.back() = KEY_STATE_SEALED;
    Bytes shortBlob(32, 7);
    Bytes badState(33, 7);
    badState.back() = 2;
    // Made by a protector built with a different value, so m_protector cannot undo it.
    const auto otherUser = test::FakeKeyProtector(0x11).protect(goodBlob);

    struct Case {
        const char* name;
        std::string kind;
        std::string value;
        std::string platform;
    };
    const Case cases[] = {
        {"plain on windows", "plain", base64::encode(goodBlob), "windows"},
        {"unknown kind", "clear", base64::encode(goodBlob), "linux"},
        {"dpapi with bad Base64", "dpapi", "not base64!", "windows"},
        {"dpapi of another user", "dpapi", base64::encode(otherUser), "windows"},
        {"dpapi of 32 bytes", "dpapi", base64::encode(m_protector->protect(shortBlob)), "windows"},
        {"dpapi with state byte 2", "dpapi", base64::encode(m_protector->protect(badState)), "windows"},
        {"plain of 32 bytes", "plain", base64::encode(shortBlob), "linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The raw connection closes with this scope, before the store opens the file. The
            // first case runs on a file no store has opened, so the table has to be made here;
            // later cases find it and replace its row.
            test::RawDatabase raw(path());
            raw.exec("CREATE TABLE IF NOT EXISTS clave (id INTEGER PRIMARY KEY CHECK (id = 1), kind TEXT NOT NULL, "
                     "value TEXT NOT NULL)");
            raw.exec("DELETE FROM clave");
            raw.exec("INSERT INTO clave VALUES (1, '" + c.kind + "', '" + c.value + "')");
        }
        try {
            open(c.platform);
            ADD_FAILURE() << "opening should fail";
        } catch (const CodeError& error) {
            EXPECT_STREQ(error.what(), "data_key");
        }
        EXPECT_EQ(clave(), (std::pair{c.kind, c.value})) << "the key row is left as it was";
    }

    // The same unprotected key is fine away from Windows.
    test::RawDatabase(path()).exec("UPDATE clave SET kind = 'plain', value = '" + base64::encode(goodBlob) + "'");
    auto store = open("linux");
    test::runTask(store->write({{"app:config", "{}"}}));
    // Opening the raw text with 32 bytes of 7 shows that the stored key was used as it is, without
    // the state byte.
    EXPECT_EQ(openValue(Bytes(32, 7), "app:config", rawValue("app:config")), "{}");
}

TEST_F(OpenStoreTest, WhenProtectionFailsWindowsStopsAndOtherSystemsKeepThePlainKey) {
    m_protector->refuseProtect = true;
    try {
        open("windows");
        ADD_FAILURE() << "opening should fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "DPAPI: protection refused");
    }
    // An empty kind means there is no row, so the Linux opening below starts without a key on the
    // same file.
    EXPECT_EQ(clave().first, "") << "no key is written";

    {
        auto store = open("linux");
        test::runTask(store->write({{"app:config", R"({"lang":"en"})"}}));
    }
    const auto [kind, value] = clave();
    EXPECT_EQ(kind, "plain");
    const Bytes blob = *base64::decode(value);
    ASSERT_EQ(blob.size(), 33u);
    // A plain key goes through the same states as a protected one and ends as sealed.
    EXPECT_EQ(blob.back(), KEY_STATE_SEALED);

    auto reopened = open("linux");
    EXPECT_EQ(test::runTask(reopened->get("app:config")), R"({"lang":"en"})");
}

TEST_F(OpenStoreTest, AKeyWrittenMeanwhileByAnotherOpeningWins) {
    Bytes theirKey(32, 0x33);
    Bytes theirBlob = theirKey;
    theirBlob.push_back(KEY_STATE_SEALED);
    const std::string theirValue = base64::encode(m_protector->protect(theirBlob));
    const std::string file = path();
    // Runs inside the opening's own protect call, when it has made a key but not yet stored it.
    // The hook is set after theirValue is protected, so that call does not trigger it, and OR
    // IGNORE lets it run again without harm.
    m_protector->beforeProtect = [file, theirValue] {
        test::RawDatabase(file).exec("INSERT OR IGNORE INTO clave VALUES (1, 'dpapi', '" + theirValue + "')");
    };

    auto store = open();
    EXPECT_EQ(clave().second, theirValue);
    test::runTask(store->write({{"device:book", "{}"}}));
    // Reading with theirKey proves that the opening dropped its own key; otherwise values would be
    // sealed with a key that is stored nowhere.
    EXPECT_EQ(openValue(theirKey, "device:book", rawValue("device:book")), "{}");
}

TEST_F(OpenStoreTest, AValueEditedByHandFailsWithItsKeyAfterOpening) {
    {
        auto store = open();
        test::runTask(store->write({{"app:auth", R"({"token":"a"})"}, {"app:fiscal", R"({"vat":true})"}}));
    }
    // The copied text is intact and sealed with the right key, but sealing also binds a value to
    // its record key, so it must not open under app:fiscal.
    test::RawDatabase(path()).exec(
        "UPDATE kv SET value = (SELECT value FROM kv WHERE key = 'app:auth') WHERE key = 'app:fiscal'");
    // This opening succeeds: the state says sealed, and the bad value shows up when it is read.
    auto store = open();
    try {
        test::runTask(store->get("app:fiscal"));
        FAIL() << "reading should fail";
    } catch (const LocalDataError& error) {
        EXPECT_STREQ(error.what(), "local_data:app:fiscal");
    }
}

TEST_F(OpenStoreTest, ADatabaseThatCannotBeOpenedIsAnError) {
    // The parent folder does not exist, so the database file cannot be created.
    EXPECT_THROW(test::runTask(openStore(m_dir.filePath("absent/q.db").toStdString(), m_protector, "linux")),
                 SqlError);
}

}  // namespace
