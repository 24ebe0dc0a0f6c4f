// Network printing against the printer simulator on loopback: the job arrives
// byte for byte and prints as laid out; each failure gives its message.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "escpos/escpos_render.h"
#include "host/printer.h"
#include "run_task.h"
#include "selling/ticket.h"
#include "tool_process.h"

namespace {

// Jobs go through host::print_raw to a simulator that stores each one as numbered files in a
// temporary folder, and the tests read those files back to compare raw bytes and printed text.
// Failure tests use ports that refuse or ignore connections and compare the error text. The last
// test needs no network: it converts printer targets from JSON and back. Within the fixture, a
// job's files may be read only after its text file exists, which waitForJob takes care of.
std::vector<std::uint8_t> bytesOf(const QByteArray& data) {
    return {data.begin(), data.end()};
}

// A job that goes through returns "(printed)", which matches none of the expected messages, so an
// unexpected success fails the comparison.
std::string failureOf(const host::PrinterTarget& target, const QByteArray& data) {
    try {
        test::runTask(host::print_raw(target, bytesOf(data)));
    } catch (const host::PrinterError& e) {
        return e.what();
    }
    return "(printed)";
}

class NetworkPrinterTest : public ::testing::Test {
protected:
    // The folder is checked first because the simulator is given its path; the port is known only
    // once the simulator has been constructed.
    void SetUp() override {
        ASSERT_TRUE(m_out.isValid());
        m_sim = std::make_unique<test::PrinterSim>(m_out.path());
        m_port = m_sim->port();
    }

    // The number is padded to four digits: job 1 with "bin" gives job-0001.bin.
    QString jobPath(int number, const char* extension) const {
        return QDir(m_out.path())
            .filePath(QStringLiteral("job-%1.%2")
                          .arg(number, 4, 10, QLatin1Char('0'))
                          .arg(QLatin1String(extension)));
    }

    // The simulator writes the text last: once it is there the job is complete.
    QByteArray waitForJob(int number, const char* extension) const {
        const QString text = jobPath(number, "txt");
        // This check does not stop the helper. After a time-out it goes on and normally returns an
        // empty array, so a test that expects an empty job still fails, through this check.
        EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(text); }))
            << "job " << number << " never arrived";
        QFile file(jobPath(number, extension));
        if (!file.open(QIODevice::ReadOnly)) return QByteArray();
        return file.readAll();
    }

    QTemporaryDir m_out;
    quint16 m_port = 0;
    // Declared after m_out so that it is destroyed first, while its output folder still exists.
    std::unique_ptr<test::PrinterSim> m_sim;
};

}  // namespace

TEST_F(NetworkPrinterTest, TestTicketArrivesWholeAndPrintsAsLaidOut) {
    const QByteArray job = selling::buildTestTicket(48, QStringLiteral("es"));
    // Spaces around the host are dropped before connecting.
    test::runTask(host::print_raw(host::NetworkPrinter{"  127.0.0.1 \t", m_port}, bytesOf(job)));

    EXPECT_EQ(waitForJob(1, "bin"), job);
    const QString printed = QString::fromUtf8(waitForJob(1, "txt"));
    // The margins centre each text in 48 columns, rounding down: 9 characters leave 39, so 19
    // spaces; 15 leave 33, so 16; the accented line has 20 characters, so 14. Counting UTF-8 bytes
    // instead of characters would shift that last line.
    const QString expected =
        QString(19, QLatin1Char(' ')) + QStringLiteral("QuelvoPOS\n") +
        QString(16, QLatin1Char(' ')) + QStringLiteral("Impresora lista\n") +
        QString(14, QLatin1Char(' ')) + QStringLiteral("áéíóú ñ Ñ ç € ¿¡ àèù\n") +
        QString(48, QLatin1Char('-')) + QStringLiteral("\n\n\n\n\n<< cut >>\n");
    EXPECT_EQ(printed, expected);

    // Reading the image without another wait is fine because waitForJob has already seen this
    // job's text file.
    const QImage image(jobPath(1, "png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.height(), image.width() / 4);
}

TEST_F(NetworkPrinterTest, EmptyJobConnectsAndSendsNothing) {
    // Even without data the connection counts as a job: the simulator writes its files, and both
    // are empty.
    test::runTask(host::print_raw(host::NetworkPrinter{"127.0.0.1", m_port}, {}));
    EXPECT_EQ(waitForJob(1, "bin"), QByteArray());
    EXPECT_EQ(waitForJob(1, "txt"), QByteArray());
}

TEST_F(NetworkPrinterTest, LargeJobIsSentInFullAndJobsStaySeparate) {
    // Half a megabyte of style commands: more than one socket send, nothing printed.
    QByteArray large;
    // Each round adds 3 bytes, 525,000 in total. The explicit length 2 keeps the append to the
    // command prefix, and the last byte alternates between 0 and 1, so handling the job as
    // zero-terminated text would cut it short.
    for (int i = 0; i < 175000; ++i) large.append("\x1B\x45", 2).append(static_cast<char>(i & 1));
    const QByteArray drawer = selling::buildDrawerPulse();

    test::runTask(host::print_raw(host::NetworkPrinter{"127.0.0.1", m_port}, bytesOf(large)));
    EXPECT_EQ(waitForJob(1, "bin"), large);
    test::runTask(host::print_raw(host::NetworkPrinter{"127.0.0.1", m_port}, bytesOf(drawer)));
    // Finding the pulse alone under number 2 shows that the second connection started a new job
    // instead of extending the first.
    EXPECT_EQ(waitForJob(2, "bin"), drawer);
    EXPECT_EQ(QString::fromUtf8(waitForJob(2, "txt")),
              QStringLiteral("<< drawer pin 2: 50 ms on, 500 ms off >>\n"));
}

TEST(NetworkPrinterFailures, EachFailureGivesItsMessage) {
    const test::RefusingPort closed;
    const QByteArray job = selling::buildDrawerPulse();
    EXPECT_EQ(
        failureOf(host::NetworkPrinter{" 127.0.0.1 ", closed.port()}, job),
        "La impresora 127.0.0.1:" + std::to_string(closed.port()) + " no responde: Connection refused");

    // A name that cannot be a host name fails in the look-up, with its reason.
    const std::string badName = failureOf(host::NetworkPrinter{"  impresora de caja  ", 9100}, job);
    // Only the start is compared, because the reason after it comes from the look-up and can
    // differ between systems. The outer spaces of the host are gone from the message, the inner
    // ones stay.
    const std::string prefix = "No se encuentra la impresora impresora de caja: ";
    EXPECT_EQ(badName.substr(0, prefix.size()), prefix) << badName;
    EXPECT_GT(badName.size(), prefix.size()) << "the look-up error is missing";
}

#ifndef _WIN32
TEST(NetworkPrinterFailures, PrinterThatNeverAnswersTimesOutOnConnect) {
    // A listening socket whose accept queue is full drops further connection
    // requests, like a printer that has gone away: the connect must give up
    // on its own time-out, not the system's.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Zero initialisation leaves the port at 0, so bind picks a free one; getsockname below reads
    // back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A backlog of 0 may still let some connections queue, so the loop below finds out by trying
    // when the queue is full.
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const quint16 port = ntohs(address.sin_port);

    // The sockets are kept until the check is over: nothing accepts them, and closing them early
    // could let the connection under test through.
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    bool full = false;
    for (int i = 0; i < 8 && !full; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        // The first connection not established within 500 ms is taken as proof of a full queue; at
        // most 8 are tried, so filling takes about four seconds at worst.
        full = !socket->waitForConnected(500);
        fillers.push_back(std::move(socket));
    }
    if (!full) {
        ::close(listener);
        // The skip returns from the test at once, so the listener has to be closed before it.
        GTEST_SKIP() << "this system accepts connections beyond the listen queue";
    }

    EXPECT_EQ(
        failureOf(host::NetworkPrinter{"127.0.0.1", port}, selling::buildDrawerPulse()),
        "La impresora 127.0.0.1:" + std::to_string(port) + " no responde: connection timed out");
    fillers.clear();
    ::close(listener);
}
#endif

TEST(PrinterTargetJson, DecodesBothKindsAndRefusesBadOnes) {
    const auto system =
        Json::parse(R"({"kind":"system","name":"Tiquetera mostrador"})").get<host::PrinterTarget>();
    ASSERT_TRUE(std::holds_alternative<host::SystemPrinter>(system));
    EXPECT_EQ(std::get<host::SystemPrinter>(system).name, "Tiquetera mostrador");

    const auto network = Json::parse(R"({"kind":"network","host":"192.168.1.50","port":9100})")
                             .get<host::PrinterTarget>();
    ASSERT_TRUE(std::holds_alternative<host::NetworkPrinter>(network));
    EXPECT_EQ(std::get<host::NetworkPrinter>(network).host, "192.168.1.50");
    EXPECT_EQ(std::get<host::NetworkPrinter>(network).port, 9100);
    // Comparing the dumped strings fixes the order of the members as well as their values, with
    // kind first.
    EXPECT_EQ(Json(network).dump(), R"({"kind":"network","host":"192.168.1.50","port":9100})");
    EXPECT_EQ(Json(system).dump(), R"({"kind":"system","name":"Tiquetera mostrador"})");

    // The first four ports must be refused, not converted: cut to 16 bits, 70000 would become 4464
    // and -1 would become 65535, while 9100.5 would lose its fraction and pass as 9100. The rest
    // lack a required member or name an unknown kind.
    for (const char* bad : {
             R"({"kind":"network","host":"p","port":70000})",
             R"({"kind":"network","host":"p","port":-1})",
             R"({"kind":"network","host":"p","port":"9100"})",
             R"({"kind":"network","host":"p","port":9100.5})",
             R"({"kind":"network","host":"p"})",
             R"({"kind":"system"})",
             R"({"kind":"usb","name":"p"})",
             R"({"name":"p"})",
         }) {
        EXPECT_ANY_THROW(Json::parse(bad).get<host::PrinterTarget>()) << bad;
    }
}
