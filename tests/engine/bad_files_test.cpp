// The till started on a database in a bad state: cut short, beside the
// write-ahead log of another database, on a full disk, in a folder that
// cannot be written. Each ends on the local data screen or with a clear
// error, and the files stay as they were: they may hold sales that never
// reached the server.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "engine/engine.h"
#include "fake_key_protector.h"
#include "run_task.h"
#include "store/open_store.h"

namespace {

const char* const kDatabase = "quelvo-zereraz.db";

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QCoro::Task<std::shared_ptr<Store>> openSealed(std::string path, std::shared_ptr<KeyProtector> protector) {
    std::shared_ptr<Store> store = co_await openStore(std::move(path), std::move(protector), "linux");
    co_return store;
}

// The records of a registered till with a sale still in its outbox, written
// through the real store into `folder`.
void writeTill(const QString& folder, std::shared_ptr<KeyProtector> protector, const std::string& seller = "s1") {
    auto store = test::runTask(openStore(QDir(folder).filePath(kDatabase).toStdString(), protector, "linux"));
    std::vector<KvRecord> records = {
        {"app:config", Json{{"backend_url", "http://127.0.0.1:9"}}.dump()},
        {"app:auth", Json{{"token", "acct"}, {"email", "ana@tienda.es"}, {"seller_id", seller},
                          {"seller_name", "Tienda"}, {"account", {{"member_id", "m0"}}}}
                         .dump()},
        {"device:event:0000000001",
         Json{{"client_id", "c1"}, {"sequence", 1}, {"type", "sale"}, {"status", "queued"}}.dump()},
    };
    // Enough records that the database spans many pages.
    for (int i = 0; i < 200; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "catalog:page:%06d", i);
        records.push_back({key, Json::array({{{"id", std::string(key)}, {"title", std::string(300, 'x')}}}).dump()});
    }
    test::runTask(store->write(records));
}

// A small tmpfs of its own, mounted for one test and always taken away.
class SmallDisk {
public:
    explicit SmallDisk(const QString& mountPoint, const char* options) : m_point(mountPoint.toLocal8Bit()) {
        if (::mount("tmpfs", m_point.constData(), "tmpfs", 0, options) == 0) {
            m_mounted = true;
        } else {
            m_error = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_point.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }
    bool remountReadOnly() {
        return ::mount("tmpfs", m_point.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray m_point;
    bool m_mounted = false;
    std::string m_error;
};

class BadFilesTest : public ::testing::Test {
protected:
    // Starts an engine on the database in `folder` and waits for its screen.
    const EngineState& start(const QString& folder) {
        m_engine = std::make_unique<Engine>(
            [path = QDir(folder).filePath(kDatabase).toStdString(), p = protector] { return openSealed(path, p); },
            &m_network);
        m_engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return m_engine->state().ready; }, 30000));
        return m_engine->state();
    }

    // Every file of the folder and its bytes.
    static std::map<QString, QByteArray> filesOf(const QString& folder) {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            files[name] = readAll(QDir(folder).filePath(name));
        }
        return files;
    }

    // After the engine has let go of the store.
    void stop() {
        m_engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    std::shared_ptr<test::FakeKeyProtector> protector = std::make_shared<test::FakeKeyProtector>();
    QNetworkAccessManager m_network;
    std::unique_ptr<Engine> m_engine;
};

TEST_F(BadFilesTest, ADatabaseCutShortShowsTheLocalDataScreenAndIsLeftAsItIs) {
    writeTill(dir.path(), protector);
    const QString path = dir.filePath(kDatabase);
    const QByteArray whole = readAll(path);
    ASSERT_GT(whole.size(), 60000);
    for (const qsizetype length : {whole.size() / 2 + 100, qsizetype(4096 * 3), qsizetype(1000)}) {
        SCOPED_TRACE(length);
        const QByteArray cut = whole.left(length);
        writeAll(path, cut);
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");

        const EngineState& state = start(dir.path());
        ASSERT_TRUE(state.storeError) << "a damaged database opened";
        EXPECT_FALSE(state.storeError->empty());
        EXPECT_EQ(screenFor(state), Screen::LocalData);
        stop();
        EXPECT_TRUE(readAll(path) == cut) << "the damaged database was rewritten";
    }
}

TEST_F(BadFilesTest, TheWriteAheadLogOfAnotherDatabaseIsNeitherAppliedNorRemoved) {
    // Another computer's till, stopped while its log still held its last
    // writes: the log is kept beside a copy of its database.
    QTemporaryDir other;
    auto otherUser = std::make_shared<test::FakeKeyProtector>(0x33);
    writeTill(other.path(), otherUser, "s2");
    const QString otherPath = other.filePath(kDatabase);
    QByteArray foreignLog;
    {
        auto store = test::runTask(openStore(otherPath.toStdString(), otherUser, "linux"));
        test::runTask(store->write({{"app:auth", Json{{"token", "other"}, {"email", "b@c.es"}}.dump()}}));
        foreignLog = readAll(otherPath + "-wal");
        ASSERT_GT(foreignLog.size(), 0) << "the other database kept no log to copy";
    }

    writeTill(dir.path(), protector);
    const QString path = dir.filePath(kDatabase);
    writeAll(path + "-wal", foreignLog);
    QFile::remove(path + "-shm");
    const QByteArray database = readAll(path);

    const EngineState& state = start(dir.path());
    // Whatever the log holds, it is not this till's: either it is refused,
    // or it is not applied and the till's own records are what start-up read.
    if (state.storeError) {
        EXPECT_EQ(screenFor(state), Screen::LocalData);
    } else {
        ASSERT_TRUE(state.auth);
        EXPECT_EQ(state.auth->token, "acct") << "records of the other database were read";
    }
    stop();
    EXPECT_TRUE(readAll(path) == database) << "the database was rewritten";
    EXPECT_TRUE(QFile::exists(path + "-wal")) << "the log was removed";
    EXPECT_TRUE(readAll(path + "-wal") == foreignLog) << "the log was changed";
}

TEST_F(BadFilesTest, AFullDiskFailsTheWriteClearlyAndLosesNothing) {
    const QString mountPoint = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    SmallDisk disk(mountPoint, "size=2m");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted for a full disk (" << disk.error() << ")";

    writeTill(mountPoint, protector);
    // Fill what is left of the disk.
    {
        QFile filler(QDir(mountPoint).filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        while (filler.write(block.left(512)) == 512 && filler.flush()) {
        }
    }
    const QString path = QDir(mountPoint).filePath(kDatabase);
    const QByteArray before = readAll(path);

    const EngineState& state = start(mountPoint);
    if (state.storeError) {
        EXPECT_EQ(screenFor(state), Screen::LocalData);
    } else {
        // Opened: a write that finds no room fails with the system's reason.
        ASSERT_TRUE(state.auth);
        std::vector<KvRecord> big;
        for (int i = 0; i < 50; ++i) big.push_back({"catalog:page:9" + std::to_string(i), std::string(100000, 'y')});
        try {
            test::runTask(m_engine->store()->write(big));
            ADD_FAILURE() << "a write to a full disk succeeded";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find("full"), std::string::npos) << error.what();
        }
    }
    stop();
    EXPECT_TRUE(readAll(path) == before) << "the database was rewritten";

    // With room again, every record is there.
    ASSERT_TRUE(QFile::remove(QDir(mountPoint).filePath("filler")));
    const EngineState& again = start(mountPoint);
    ASSERT_FALSE(again.storeError) << *again.storeError;
    ASSERT_TRUE(again.auth);
    EXPECT_EQ(again.auth->token, "acct");
    EXPECT_EQ(again.unsent, 1) << "the queued sale was lost";
    EXPECT_EQ(again.catalog->size(), 200u);
    stop();
}

TEST_F(BadFilesTest, AReadOnlyDataFolderIsAClearErrorAndNothingIsWritten) {
    const QString folder = dir.filePath("data");
    ASSERT_TRUE(QDir().mkpath(folder));
    // As root, file permissions do not stop a write: a read-only file system does.
    std::unique_ptr<SmallDisk> disk;
    if (::geteuid() == 0) {
        disk = std::make_unique<SmallDisk>(folder, "size=8m");
        if (!disk->mounted()) GTEST_SKIP() << "no tmpfs could be mounted read-only (" << disk->error() << ")";
    }
    writeTill(folder, protector);
    const QString path = QDir(folder).filePath(kDatabase);
    // A till that was stopped cleanly: no log beside the database.
    ASSERT_FALSE(QFile::exists(path + "-wal"));
    if (disk) {
        ASSERT_TRUE(disk->remountReadOnly()) << std::strerror(errno);
    } else {
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const std::map<QString, QByteArray> before = filesOf(folder);

    const EngineState& state = start(folder);
    ASSERT_TRUE(state.storeError) << "a database that cannot be written opened as if it could";
    EXPECT_FALSE(state.storeError->empty());
    EXPECT_EQ(screenFor(state), Screen::LocalData);
    stop();
    EXPECT_TRUE(filesOf(folder) == before) << "files of the data folder changed";

    if (!disk) QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
