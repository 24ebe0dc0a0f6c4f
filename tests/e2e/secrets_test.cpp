// What the till must never leave behind: a whole day's work on the real
// sealed database (account sign-in, an employee's PIN online and offline, a
// card sale on the terminal simulator, a cash sale offline sent later), with
// every log category at its most verbose and the program's own log file
// open, and then a search of what was logged (messages, standard error, the
// log file), the database file's bytes outside its sealed values, the
// temporary folder and the command lines of this process and its children for
// the account password, the PIN, the bearer tokens, the data key and the
// card's answer.
//
// Each place searched must also hold something the search expects, so that
// an empty or missed capture cannot pass.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/host_ports.h"
#include "app_info.h"
#include "base/app_log.h"
#include "base/platform.h"
#include "base/base64.h"
#include "demo_selling_till.h"
#include "demo_till.h"
#include "engine/card_step.h"
#include "engine/engine.h"
#include "fake_key_protector.h"
#include "host/system_host.h"
#include "i18n/i18n.h"
#include "raw_database.h"
#include "run_task.h"
#include "selling/cart.h"
#include "selling/money.h"
#include "store/open_store.h"
#include "tool_process.h"

Q_LOGGING_CATEGORY(secretsTest, "quelvo.test.secrets")

namespace {

constexpr const char* kPassword = "Demo-duena-2026";
constexpr const char* kPin = "2468";  // Javier Martín's
constexpr const char* kStoreName = "Ultramarinos La Esquina";
// The part of the terminal simulator's answer that only the card gives.
constexpr const char* kCardAnswer = "4970XXXXXXXX1234";

// Every Qt message of the process, whatever its category and level.
QMutex g_logMutex;
QByteArray g_log;
void keepMessage(QtMsgType, const QMessageLogContext& context, const QString& message) {
    QMutexLocker lock(&g_logMutex);
    g_log += QByteArray(context.category ? context.category : "default") + ": " + message.toUtf8() + '\n';
}

// Standard error of the process into a file for as long as it lives, for
// what is written there without Qt's logging.
class StderrCapture {
public:
    explicit StderrCapture(const QString& file) : m_path(file) {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(file.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    QByteArray restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_path;
    int m_saved = -1;
};

// Every message of the process kept, at every level, for as long as it lives.
class LogCapture {
public:
    LogCapture() {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        m_previous = qInstallMessageHandler(keepMessage);
    }
    ~LogCapture() { stop(); }
    QByteArray stop() {
        if (m_active) {
            qInstallMessageHandler(m_previous);
            QLoggingCategory::setFilterRules(QString());
            m_active = false;
        }
        QMutexLocker lock(&g_logMutex);
        return g_log;
    }

private:
    QtMessageHandler m_previous = nullptr;
    bool m_active = true;
};

// TMPDIR pointed at a folder of the test's own, for as long as it lives.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& path) : m_saved(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    ~TemporaryFolder() {
        if (m_saved.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", m_saved);
        }
    }

private:
    QByteArray m_saved;
};

// The secret as it could be written: as it is, and for a token or a key also
// in Base64 and in hexadecimal.
struct Secret {
    std::string what;
    std::vector<QByteArray> forms;
};

// Where `needle` stands in `haystack` as a whole word: a PIN of four digits
// inside a longer number (a port, a time) is not the PIN.
bool containsWord(const QByteArray& haystack, const QByteArray& needle) {
    auto isWordByte = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1)) {
        const bool before = at > 0 && isWordByte(haystack[at - 1]);
        const qsizetype end = at + needle.size();
        const bool after = end < haystack.size() && isWordByte(haystack[end]);
        if (!before && !after) return true;
    }
    return false;
}

void expectNoSecret(const QByteArray& haystack, const std::vector<Secret>& secrets, const std::string& place) {
    for (const Secret& secret : secrets) {
        for (const QByteArray& form : secret.forms) {
            EXPECT_FALSE(containsWord(haystack, form)) << secret.what << " found in " << place;
        }
    }
}

// Everything under `folder`, file by file.
QByteArray filesUnder(const QString& folder, QStringList* names) {
    QByteArray all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        names->append(path);
        all += file.readAll();
        all += '\n';
    }
    return all;
}

// The database files (main, journal, write-ahead log) with each sealed value
// cut out: ciphertext may hold any sequence of characters by chance.
QByteArray databaseOutsideSealedValues(const QString& databasePath) {
    QByteArray bytes;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile file(databasePath + suffix);
        if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
    }
    static const QRegularExpression kSealed(QStringLiteral("enc1:[A-Za-z0-9+/=]+"));
    QString text = QString::fromLatin1(bytes);
    text.replace(kSealed, QStringLiteral("enc1:"));
    return text.toLatin1();
}

// The command lines of this process and of every process below it.
QByteArray commandLinesOfTheProcessTree() {
    std::vector<pid_t> tree{::getpid()};
    QByteArray lines;
    for (std::size_t i = 0; i < tree.size(); ++i) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(tree[i]));
        if (cmdline.open(QIODevice::ReadOnly)) lines += cmdline.readAll().replace('\0', ' ') + '\n';
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // pid (name) state ppid …; the name may hold blanks and brackets.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == tree[i]) tree.push_back(pid);
        }
    }
    return lines;
}

QByteArray hex(const std::vector<unsigned char>& bytes, bool upper) {
    QByteArray h = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex();
    return upper ? h.toUpper() : h;
}

QCoro::Task<std::shared_ptr<Store>> openSealed(std::string path, std::shared_ptr<KeyProtector> protector) {
    std::shared_ptr<Store> store = co_await openStore(std::move(path), std::move(protector));
    co_return store;
}

QCoro::Task<void> nothingToRecheck() {
    co_return;
}

selling::Cart oneOf(const Engine& engine, std::size_t position) {
    return selling::addToCart(selling::Cart{}, engine.state().catalog->item(position)).lines;
}

selling::PaymentPlan planFor(const selling::Cart& cart, const std::string& mode) {
    selling::PayEntry entry;
    entry.mode = mode;
    return selling::paymentPlan(cart, entry, false);
}

TEST(Secrets, AWholeDayAtTheTillLeavesNoSecretInTheLogTheFilesOrTheCommandLines) {
    QTemporaryDir dataDir;
    QTemporaryDir tempDir;
    ASSERT_TRUE(dataDir.isValid() && tempDir.isValid());
    const QString databasePath = dataDir.filePath(QStringLiteral("quelvo-zereraz.db"));
    const TemporaryFolder temporaryFolder(tempDir.path());
    // The search of the temporary folder must see what is in it.
    {
        QFile canary(tempDir.filePath(QStringLiteral("canary.txt")));
        ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
        canary.write(kStoreName);
    }

    test::DemoServer server(QStringLiteral("es"), 40);
    test::ToolProcess terminalSim(QStringLiteral("quelvo-terminal-sim"),
                                  {QStringLiteral("--behaviour"), QStringLiteral("accept")},
                                  QStringLiteral("terminal-sim ready on"));
    const std::string terminalPath = terminalSim.readyLine().section(QLatin1Char(' '), 3, 3).toStdString();
    const QByteArray commandLines = commandLinesOfTheProcessTree();

    LogCapture logCapture;
    StderrCapture stderrCapture(dataDir.filePath(QStringLiteral("stderr.txt")));
    qCDebug(secretsTest) << "debug messages are kept";
    // The program's own log, as the program opens it in its data folder.
    app_log::open(dataDir.path());
    app_log::started(app_info::kVersion, platformName());

    std::string accountToken;
    std::string operatorToken;
    {
        QNetworkAccessManager network;
        host::SystemHost system;
        auto protector = std::make_shared<test::FakeKeyProtector>();
        Engine engine([path = databasePath.toStdString(), protector] { return openSealed(path, protector); },
                      &network);
        engine.charging().setSalePollWait(20);
        engine.setTerminalPort(std::make_shared<host::HostTerminal>(system));
        engine.start();
        ASSERT_TRUE(test::waitUntil([&] { return engine.state().ready; }));
        ASSERT_FALSE(engine.state().storeError) << *engine.state().storeError;
        Config config = engine.state().config;
        config.backend_url = server.baseUrl();
        test::runTask(engine.saveConfig(config));

        // The owner signs in with the account password and opens the till.
        test::runTask(test::openDemoSellingTill(&engine));
        accountToken = engine.state().auth->token;
        ASSERT_FALSE(accountToken.empty());

        // An employee takes over with the PIN, online.
        const OperatorOptions options = test::runTask(engine.operators().operatorOptions());
        std::optional<OperatorEntry> javier;
        for (const OperatorEntry& entry : options.operators) {
            if (entry.name == "Javier Martín") javier = entry;
        }
        ASSERT_TRUE(javier);
        const OperatorRecord online = test::runTask(engine.operators().operatorLogin(*javier, kPin, true));
        ASSERT_TRUE(online.token);
        operatorToken = *online.token;

        // A card sale on the terminal simulator.
        config = engine.state().config;
        config.tpe = Json{{"kind", "cable"}, {"port", terminalPath}, {"baud", 9600}, {"framing", "8N1"}, {"pos", 1}};
        test::runTask(engine.saveConfig(config));
        const selling::Cart cardCart = oneOf(engine, 0);
        const selling::PaymentPlan cardPlan = planFor(cardCart, "card");
        const selling::Cents cardCents = selling::toCents(cardPlan.amounts->totals.total);
        terminal::CardStep step(engine);
        const terminal::StepResult paid =
            test::runTask(step.confirm(cardCents, Json(), nothingToRecheck));
        ASSERT_EQ(paid.kind, terminal::StepResult::Kind::Charge) << paid.text.toStdString();
        const selling::ChargeResult cardSale =
            test::runTask(engine.charging().charge(cardCart, cardPlan, std::nullopt, paid.bankCents, true));
        EXPECT_TRUE(terminalSim.output().contains(QLatin1String("received request")) ||
                    QString::fromUtf8(terminalSim.process().readAll()).contains(QLatin1String("received request")));

        // The connection drops; the employee locks and comes back with the
        // PIN checked on this computer, and sells in cash.
        const test::RefusingPort nobody;
        const std::string serverUrl = engine.state().config.backend_url;
        config = engine.state().config;
        config.backend_url = "http://127.0.0.1:" + std::to_string(nobody.port());
        test::runTask(engine.saveConfig(config));
        engine.patch([](EngineState& s) { s.online = false; });
        test::runTask(engine.operators().lock());
        test::runTask(engine.operators().operatorLogin(*javier, kPin, false));
        const selling::Cart cashCart = oneOf(engine, 0);
        test::runTask(engine.charging().charge(cashCart, planFor(cashCart, "cash"), std::nullopt, std::nullopt, false));
        EXPECT_EQ(engine.state().unsent, 1);

        // The connection returns and the outbox is sent.
        config = engine.state().config;
        config.backend_url = serverUrl;
        test::runTask(engine.saveConfig(config));
        EXPECT_TRUE(test::waitUntil(
            [&] {
                if (engine.state().unsent > 0 && !engine.outbox().syncRunning()) {
                    test::runTask(engine.outbox().syncNow());
                }
                return engine.state().unsent == 0;
            },
            20000))
            << "the offline sale was not sent";
        (void)cardSale;
    }

    qCInfo(secretsTest) << "the day is over at" << kStoreName;
    app_log::close();
    const QByteArray capturedStderr = stderrCapture.restore();
    const QByteArray log = logCapture.stop() + capturedStderr;
    QByteArray logFiles;
    for (const QString& name : QDir(dataDir.path()).entryList({QStringLiteral("*.log*")}, QDir::Files)) {
        QFile file(dataDir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) logFiles += file.readAll();
    }

    // The data key, as the database keeps it protected.
    test::RawDatabase raw(databasePath.toStdString());
    const auto protectedKey = raw.column("SELECT value FROM clave WHERE id = 1");
    ASSERT_EQ(protectedKey.size(), 1u);
    const std::vector<unsigned char> blob =
        test::FakeKeyProtector().unprotect(base64::decode(*protectedKey[0]).value_or(std::vector<unsigned char>{}));
    ASSERT_EQ(blob.size(), 33u);
    const std::vector<unsigned char> dataKey(blob.begin(), blob.begin() + 32);
    const QByteArray keyBytes(reinterpret_cast<const char*>(dataKey.data()), 32);

    auto tokenForms = [](const std::string& token) {
        const QByteArray t = QByteArray::fromStdString(token);
        return std::vector<QByteArray>{t, t.toBase64()};
    };
    const std::vector<Secret> secrets = {
        {"the account password", {kPassword, QByteArray(kPassword).toBase64()}},
        {"the PIN", {kPin}},
        {"the account's bearer token", tokenForms(accountToken)},
        {"the operator's token", tokenForms(operatorToken)},
        {"the data key", {keyBytes, keyBytes.toBase64(), hex(dataKey, false), hex(dataKey, true)}},
        {"the card's answer", {kCardAnswer}},
    };

    const QByteArray database = databaseOutsideSealedValues(databasePath);
    QStringList tempFiles;
    const QByteArray temporary = filesUnder(tempDir.path(), &tempFiles);
    const QByteArray lines = commandLinesOfTheProcessTree() + commandLines;

    // Each capture holds what it must hold.
    EXPECT_TRUE(log.contains("debug messages are kept")) << "the log did not take debug messages";
    EXPECT_TRUE(log.contains(kStoreName)) << "the log capture lost its last message";
    EXPECT_TRUE(logFiles.contains(app_info::kVersion) && logFiles.contains("the day is over"))
        << "the program's log file was not written or not read";
    EXPECT_TRUE(database.contains("device:book") && database.contains("enc1:")) << "not the till's database";
    EXPECT_TRUE(temporary.contains(kStoreName)) << "the temporary folder was not read";
    EXPECT_TRUE(lines.contains("quelvo-terminal-sim") && lines.contains("quelvo-demo-server"))
        << "the children's command lines were not read";

    expectNoSecret(log, secrets, "the log");
    expectNoSecret(logFiles, secrets, "the program's log file");
    expectNoSecret(database, secrets, "the database outside its sealed values");
    expectNoSecret(temporary, secrets, "the temporary folder (" + tempFiles.join(", ").toStdString() + ")");
    expectNoSecret(lines, secrets, "the command lines");
}

}  // namespace
