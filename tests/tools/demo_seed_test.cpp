// The demo's first configuration: the seeding tool writes "app:config" into the
// till's own sealed store, found where the till looks for it, keeping what was
// already configured there.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>

#include "app_info.h"
#include "engine/engine_state.h"
#include "store/open_store.h"
#include "store/store.h"
#include "host/data_folder.h"
#include "app/host_key_protector.h"
#include "host/system_host.h"
#include "run_task.h"
#include "tool_process.h"

namespace {

// Each test gets its own temporary home, so what one run of the tool writes is there for the next
// run in the same test and gone afterwards.
class DemoSeed : public ::testing::Test {
protected:
    // Has to name the place the tool derives from XDG_CONFIG_HOME: <home>/<identifier>/<database
    // file>. Otherwise the check for an absent file would prove nothing.
    QString databasePath() const {
        return m_home.path() + QLatin1Char('/') + QString::fromUtf8(app_info::kIdentifier) +
               QLatin1Char('/') + QString::fromLatin1(host::kDatabaseFile);
    }

    // Runs the tool with the temporary folder as the user's configuration home.
    int seed(const QStringList& arguments) {
        QProcess process;
        // Starts from the full system environment, so the program keeps whatever else it needs to
        // run, and replaces only the configuration home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        process.setProcessEnvironment(env);
        process.start(test::binDir() + QStringLiteral("/quelvo-demo-seed"), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitCode();
    }

    // Opens the tool's file with a host key protector made in this process, so reading it back
    // also shows that the seal opens outside the tool.
    std::unique_ptr<SealedStore> open() {
        auto protector = std::make_shared<host::HostKeyProtector>(m_system);
        return test::runTask(openStore(databasePath().toStdString(), protector, platformName()));
    }

    Json storedConfig() {
        auto store = open();
        return test::runTask(readJson(*store, keys::kConfig));
    }

    QTemporaryDir m_home;
    host::SystemHost m_system;
};

TEST_F(DemoSeed, WritesTheServerAndPrinterIntoTheSealedStore) {
    ASSERT_EQ(seed({"--backend", "http://127.0.0.1:4567/", "--printer", "127.0.0.1:9101"}), 0);
    const Config config = mergeConfig(storedConfig());
    // The slash at the end of the given address is gone, and the printer argument is split at its
    // colon into host and port.
    EXPECT_EQ(config.backend_url, "http://127.0.0.1:4567");
    EXPECT_EQ(config.lang, "es");
    EXPECT_EQ(config.printer.kind, "network");
    EXPECT_EQ(config.printer.host, "127.0.0.1");
    EXPECT_EQ(config.printer.port, 9101);

    // Sealed: the server address is not readable in the database file.
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("127.0.0.1:4567"));
}

TEST_F(DemoSeed, KeepsTheOtherSettingsOfAnExistingConfiguration) {
    ASSERT_EQ(seed({"--backend", "http://127.0.0.1:1000", "--printer", "localhost:9100"}), 0);
    {
        // The block closes this store before the tool opens the same database again.
        auto store = open();
        Config config = mergeConfig(test::runTask(readJson(*store, keys::kConfig)));
        // Differs from the `es` seen after a first seeding, so a fall back to that would show.
        config.lang = "ar";
        std::vector<KvRecord> batch;
        batch.push_back(KvRecord{keys::kConfig, Json(config).dump()});
        test::runTask(store->write(std::move(batch)));
    }
    ASSERT_EQ(seed({"--backend", "http://127.0.0.1:2000"}), 0);
    const Config config = mergeConfig(storedConfig());
    EXPECT_EQ(config.backend_url, "http://127.0.0.1:2000");
    EXPECT_EQ(config.lang, "ar");
    EXPECT_EQ(config.printer.host, "localhost");
}

TEST_F(DemoSeed, RefusesUnusableArgumentsWithoutCreatingAnything) {
    // No arguments, a missing value, no address, another scheme, a printer without a port, a port
    // above 65535 and an unknown option: all must exit with 2 and leave no database file.
    const QStringList cases[] = {
        {},
        {"--backend"},
        {"--backend", "not a url"},
        {"--backend", "ftp://127.0.0.1"},
        {"--backend", "http://127.0.0.1:1", "--printer", "127.0.0.1"},
        {"--backend", "http://127.0.0.1:1", "--printer", "127.0.0.1:70000"},
        {"--backend", "http://127.0.0.1:1", "--colour", "red"},
    };
    for (const QStringList& arguments : cases) {
        EXPECT_EQ(seed(arguments), 2) << arguments.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(databasePath()));
}

}  // namespace
