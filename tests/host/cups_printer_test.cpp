// Installed printers on Linux, end to end through a private CUPS scheduler
// (private_cups.h): raw queues whose device copies each job to a file.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <optional>

#include "host/printer.h"
#include "private_cups.h"
#include "run_task.h"
#include "selling/ticket.h"

namespace {

// Each fixture test drives a host coroutine to its end with test::runTask, then compares either
// the bytes a queue captured or the text of the PrinterError it raised. Expected failures pass
// through failureOf, which turns both outcomes into one string, so a call that wrongly succeeds
// appears as a plain mismatch. The last test does without the fixture and points CUPS at a socket
// path inside a fresh folder, where no scheduler listens.
std::vector<std::uint8_t> bytesOf(const QByteArray& data) {
    return {data.begin(), data.end()};
}

// Only PrinterError becomes text; an exception of another type leaves this helper and fails the
// test.
std::string failureOf(QCoro::Task<void> task) {
    try {
        test::runTask(std::move(task));
    } catch (const host::PrinterError& e) {
        return e.what();
    }
    return "(done)";
}

class PrivateCups : public test::PrivateCupsTest {};

}  // namespace

TEST_F(PrivateCups, ListsTheQueuesInCupsOrder) {
    const auto printers = test::runTask(host::list_printers());
    // Vector equality checks order and count as well as names, so a queue added to the private
    // scheduler must be added here too.
    const std::vector<host::PrinterListEntry> expected{{"Barra"}, {"Cerrada"}, {"Cocina"}};
    EXPECT_EQ(printers, expected);
}

TEST_F(PrivateCups, RawJobReachesThePrinterUnchanged) {
    const QByteArray ticket = selling::buildTestTicket(32, QStringLiteral("es"));
    test::runTask(host::print_raw(host::SystemPrinter{"Cocina"}, bytesOf(ticket)));
    const auto captured = waitForCapture(QStringLiteral("Cocina"));
    // The assertion has to stop the test here, because dereferencing an empty optional below would
    // be undefined; the scheduler's log explains the missing capture.
    ASSERT_TRUE(captured.has_value()) << errorLog().toStdString();
    EXPECT_EQ(*captured, ticket);

    // The drawer pulse alone (no line feed, no cut) passes through untouched as well.
    const QByteArray pulse = selling::buildDrawerPulse();
    test::runTask(host::print_raw(host::SystemPrinter{"Barra"}, bytesOf(pulse)));
    const auto capturedPulse = waitForCapture(QStringLiteral("Barra"));
    ASSERT_TRUE(capturedPulse.has_value()) << errorLog().toStdString();
    EXPECT_EQ(*capturedPulse, pulse);
}

TEST_F(PrivateCups, EmptyJobSucceedsWithoutAJob) {
    // The scheduler refuses documents without data; an empty job still needs
    // an existing printer, and then has nothing to send.
    test::runTask(host::print_raw(host::SystemPrinter{"Cocina"}, {}));
    EXPECT_EQ(failureOf(host::print_raw(host::SystemPrinter{"Retirada"}, {})),
              "No se encuentra la impresora «Retirada» en el sistema");
}

TEST_F(PrivateCups, RefusalsGiveTheirMessages) {
    EXPECT_EQ(failureOf(host::print_raw(host::SystemPrinter{"Impresora Vieja"},
                                        bytesOf(selling::buildDrawerPulse()))),
              "No se encuentra la impresora «Impresora Vieja» en el sistema");
    // Cerrada appears in the list above, so its refusal must read differently from that of an
    // unknown name.
    EXPECT_EQ(failureOf(host::print_raw(host::SystemPrinter{"Cerrada"},
                                        bytesOf(selling::buildDrawerPulse()))),
              "La impresora «Cerrada» no acepta el tique");
}

TEST(CupsUnavailable, ListingAndPrintingFailWithTheirMessages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The scope must outlive both calls below, since each has to meet the missing scheduler.
    const test::CupsServerScope server(QDir(dir.path()).filePath(QStringLiteral("no-cupsd.sock")));
    try {
        test::runTask(host::list_printers());
        FAIL() << "listing without a scheduler succeeded";
    } catch (const host::PrinterError& e) {
        EXPECT_STREQ(e.what(), "No se han podido leer las impresoras del sistema");
    }
    // Without a scheduler, printing gives the same text as an unknown queue, while listing has its
    // own.
    EXPECT_EQ(failureOf(host::print_raw(host::SystemPrinter{"Caja 1"},
                                        bytesOf(selling::buildDrawerPulse()))),
              "No se encuentra la impresora «Caja 1» en el sistema");
}

#endif
