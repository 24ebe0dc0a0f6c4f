// instalar_exe end to end against the loopback update server: the download
// with its progress events, the failures of the network and of the file, the
// signature check (real OpenSSL against the server's test key) and the
// elevated install (a stand-in runner: nothing is ever really installed).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <mutex>

#include "host/command_table.h"
#include "host/installer_download.h"
#include "host/linux/package_installer.h"
#include "host/system_host.h"
#include "run_task.h"
#include "update_server.h"

namespace {

constexpr int kSize = 1'000'000;

QByteArray madeUpInstaller() {
    QByteArray bytes(kSize, '\0');
    for (int i = 0; i < kSize; ++i) bytes[i] = static_cast<char>((i * 31) ^ (i >> 8));
    return bytes;
}

class InstallerDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(folder.isValid());
        host.setUpdateSettings({server.base().toStdString(), server.publicKeyPem().toStdString(), "CN=x"});
        host.setDownloadFolder(folder.path().toStdString());
        host.setDownloadTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(300)});
        host.setEndProgram([this] { ++ended; });
        host.setInstallerSystem(host::packageInstaller(
            server.publicKeyPem().toStdString(),
            [this](const std::vector<std::string>& arguments) {
                std::lock_guard lock(mutex);
                runs.push_back(arguments);
                return runnerAnswer;
            },
            [this] { ++restarts; }));
        host.setEventSink([this](const std::string& name, const Json& payload) {
            std::lock_guard lock(mutex);
            events.push_back(Json{{"name", name}, {"payload", payload}});
        });
    }

    // The command's failure text, or "" when it succeeded.
    std::string install(const std::string& version) {
        try {
            test::runTask(table.call("instalar_exe", Json{{"version", version}}));
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    // After a failed download, a good server: the whole file, installed once.
    void expectTheNextAttemptInstallsTheWholeFile() {
        server.setMode(update_server::Mode::Normal);
        EXPECT_EQ(install("1.0.13"), "");
        EXPECT_EQ(QFileInfo(file()).size(), kSize);
        EXPECT_EQ(runs.size(), 1u);
    }

    QString file(const char* version = "1.0.13") const {
        return folder.path() + QStringLiteral("/quelvo-zereraz_%1_amd64.deb").arg(QLatin1String(version));
    }

    const QByteArray payload = madeUpInstaller();
    update_server::UpdateServer server{QStringLiteral("1.0.13"), payload};
    QTemporaryDir folder;
    host::SystemHost host;
    host::CommandTable table{host};
    std::mutex mutex;
    std::vector<Json> events;
    std::vector<std::vector<std::string>> runs;
    int runnerAnswer = 0;
    int ended = 0;
    int restarts = 0;
};

Json event(const char* fase, std::int64_t descargado, Json total) {
    return Json{{"name", "actualizacion-exe"},
                {"payload", {{"fase", fase}, {"descargado", descargado}, {"total", total}}}};
}

TEST_F(InstallerDownload, StatedLengthGivesEventsEvery256KiBThenChecksAndInstalls) {
    EXPECT_EQ(install("1.0.13"), "");
    const std::vector<Json> expected = {
        event("descargando", 0, kSize),       event("descargando", 262'144, kSize),
        event("descargando", 524'288, kSize), event("descargando", 786'432, kSize),
        event("comprobando", kSize, kSize),   event("instalando", kSize, kSize),
    };
    EXPECT_EQ(events, expected);
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<std::string> command = {"pkexec", "apt-get", "install", "-y", file().toStdString()};
    EXPECT_EQ(runs[0], command) << "an argument list, the file by its full path";
    EXPECT_EQ(restarts, 1) << "the new version is started again";
    EXPECT_EQ(ended, 1) << "and the program ends";
    QFile downloaded(file());
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), payload);
    EXPECT_FALSE(QFile::exists(file() + ".sig")) << "the signature is not left behind";
}

// The temporary folder may be shared with other users of the computer (/tmp):
// a name planted there beforehand, as a link to one of this user's files,
// must neither have that file overwritten nor be what gets installed.
TEST_F(InstallerDownload, ALinkPlantedUnderTheInstallersNameIsNeitherFollowedNorInstalled) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + QStringLiteral("/precious");
    const QString victimSig = elsewhere.path() + QStringLiteral("/precious.sig");
    for (const QString& path : {victim, victimSig}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_TRUE(QFile::link(victim, file()));
    ASSERT_TRUE(QFile::link(victimSig, file() + ".sig"));

    EXPECT_EQ(install("1.0.13"), "");
    for (const QString& path : {victim, victimSig}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == "keep me") << "written through the link: " << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo(file()).isSymLink());
    QFile downloaded(file());
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(downloaded.readAll() == payload);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(InstallerDownload, WithoutALengthTheTotalIsNullAndTheSizeIsNotChecked) {
    server.setMode(update_server::Mode::NoLength);
    EXPECT_EQ(install("1.0.13"), "");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), event("descargando", 0, nullptr));
    EXPECT_EQ(events.back(), event("instalando", kSize, nullptr));
    EXPECT_EQ(runs.size(), 1u);
}

// A transfer that breaks off keeps what it received, and the next attempt
// replaces it. The till's own read time-out is a transfer error it always
// sees as one (300 ms here).
TEST_F(InstallerDownload, ATransferErrorFailsKeepsThePartialFileAndTheNextAttemptReplacesIt) {
    server.setMode(update_server::Mode::Stall);
    const std::string failure = install("1.0.13");
    EXPECT_EQ(failure, "Descarga: sin datos durante demasiado tiempo");
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(QFile::exists(file())) << failure;
    EXPECT_LT(QFileInfo(file()).size(), kSize);

    expectTheNextAttemptInstallsTheWholeFile();
}

// A connection reset halfway fails the download and installs nothing. Qt's
// HTTP stack reports it as a transfer error (the partial file kept) when it
// reads the half before the reset; when both wait in its socket at once, as
// on a loaded machine (seen in about one run in five with two busy cores), it
// ends the body as if the server had sent only that half, which is the short
// body's rule: the file goes and the text says so. Either way the next
// attempt downloads the whole file.
TEST_F(InstallerDownload, AResetConnectionFailsInstallsNothingAndTheNextAttemptSucceeds) {
    server.setMode(update_server::Mode::DropHalfway);
    const std::string failure = install("1.0.13");
    EXPECT_NE(failure, "");
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(ended, 0);
    if (failure == host::kIncompleteText) {
        EXPECT_FALSE(QFile::exists(file()));
    } else {
        ASSERT_TRUE(QFile::exists(file())) << failure;
        EXPECT_LT(QFileInfo(file()).size(), kSize);
    }

    expectTheNextAttemptInstallsTheWholeFile();
}

TEST_F(InstallerDownload, AnotherSignerOrNoSignatureDeletesTheFileAndNeverInstalls) {
    for (const auto mode : {update_server::Mode::OtherKey, update_server::Mode::Unsigned}) {
        server.setMode(mode);
        events.clear();
        EXPECT_EQ(install("1.0.13"), host::kUnsignedText);
        EXPECT_FALSE(QFile::exists(file()));
        EXPECT_FALSE(QFile::exists(file() + ".sig"));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), event("comprobando", kSize, kSize));
    }
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(ended, 0);
}

TEST_F(InstallerDownload, ADismissedPromptIsCanceladaAndOtherFailuresTheirText) {
    runnerAnswer = 126;  // pkexec: the dialog was dismissed
    EXPECT_EQ(install("1.0.13"), "cancelada");
    EXPECT_FALSE(QFile::exists(file()));
    // Not authorised (or no authentication agent at all): nobody chose to
    // put the update off, so it is a failure with its own text.
    runnerAnswer = 127;
    EXPECT_EQ(install("1.0.13"), "sin permiso de administrador para instalar (pkexec)");
    EXPECT_FALSE(QFile::exists(file()));
    runnerAnswer = 100;
    EXPECT_EQ(install("1.0.13"), "apt-get no ha instalado el paquete (código 100)");
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(runs.size(), 3u) << "each attempt asked once; nothing retries by itself";
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(restarts, 0);
}

TEST_F(InstallerDownload, VersionTextsAreCheckedBeforeAnythingElse) {
    for (const char* good : {"1.0.13", "20.1.0", "1", "12345678901234567890"}) {
        EXPECT_TRUE(host::validInstallerVersion(good)) << good;
    }
    const std::string tooLong(21, '1');
    for (const std::string& bad : {std::string(), std::string("1..2"), std::string("1.0.13-beta"),
                                  std::string("v1.0"), std::string(".1"), std::string("1."),
                                  std::string("1.0/../x"), std::string("１.0"), tooLong}) {
        EXPECT_FALSE(host::validInstallerVersion(bad)) << bad;
        EXPECT_EQ(install(bad), "Versión no válida") << bad;
    }
    EXPECT_EQ(server.installerRequests(), 0);
    EXPECT_TRUE(events.empty());
    // A version the location does not have.
    EXPECT_EQ(install("2.0.0"), "Descarga: 404 Not Found");
}

TEST_F(InstallerDownload, OnlyHttpsOrThisComputerIsADownloadLocation) {
    host.setUpdateSettings({"http://192.0.2.1/descargas", "", ""});
    EXPECT_EQ(install("1.0.13"), "Dirección de descarga no válida");
    host.setUpdateSettings({"file:///tmp", "", ""});
    EXPECT_EQ(install("1.0.13"), "Dirección de descarga no válida");
}

TEST(InstallerSignature, OnlyTheUntouchedFileSignedByTheKeyPasses) {
    QTemporaryDir folder;
    update_server::UpdateServer signer(QStringLiteral("1.0.0"), QByteArray());
    const QByteArray bytes = madeUpInstaller();
    const std::string path = (folder.path() + "/p.deb").toStdString();
    const std::string sig = path + ".sig";
    const auto write = [](const std::string& name, const QByteArray& data) {
        QFile out(QString::fromStdString(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(data);
    };
    const std::string key = signer.publicKeyPem().toStdString();
    write(path, bytes);
    write(sig, signer.signature(bytes, false));
    EXPECT_TRUE(host::detachedSignatureValid(path, sig, key));
    EXPECT_FALSE(host::detachedSignatureValid(path, sig, "")) << "no key, no pass";
    EXPECT_FALSE(host::detachedSignatureValid(path, sig, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
    EXPECT_FALSE(host::detachedSignatureValid(path, path + ".missing", key));

    QByteArray tampered = bytes;
    tampered[kSize / 2] = static_cast<char>(tampered[kSize / 2] ^ 1);
    write(path, tampered);
    EXPECT_FALSE(host::detachedSignatureValid(path, sig, key)) << "one bit changed";
    write(path, bytes);
    write(sig, signer.signature(bytes, true));
    EXPECT_FALSE(host::detachedSignatureValid(path, sig, key)) << "signed by another key";
}

TEST(StoreRoute, AProgramThatIsNoStorePackageAnswersSo) {
    host::SystemHost system;
    host::CommandTable table(system);
    EXPECT_EQ(test::runTask(table.call("buscar_actualizacion", Json::object())),
              (Json{{"store", false}, {"disponible", false}, {"obligatoria", false}}));
    try {
        test::runTask(table.call("instalar_actualizacion", Json::object()));
        ADD_FAILURE() << "instalar_actualizacion answered";
    } catch (const host::HostError& e) {
        EXPECT_STREQ(e.what(), "sin_store");
    }
}

}  // namespace
