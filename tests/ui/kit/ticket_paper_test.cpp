// The ticket on screen and the printer simulator draw a job with the one
// ESC/POS reader: the same picture and the same text for the Spanish, the
// Algerian and the 58 mm ticket.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "run_task.h"
#include "selling/sale_ticket.h"
#include "ticket_samples.h"
#include "tool_process.h"
#include "ui/kit/ticket_paper.h"

namespace {

// Sends `job` to the simulator on `port` as a printer's raw job.
void sendJob(quint16 port, const QByteArray& job) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(socket.waitForConnected(10000));
    socket.write(job);
    ASSERT_TRUE(socket.waitForBytesWritten(10000));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(10000);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(TicketPaper, ShowsATicketAsThePrinterSimulatorPrintsIt) {
    struct Case {
        const char* name;
        selling::SaleTicketInput ticket;
        const char* title;
    };
    const Case cases[] = {
        {"spanish", test::spanishSale(), "FACTURA SIMPLIFICADA"},
        {"algerian", test::algerianSale(), "TICKET DE CAISSE"},
        {"58 mm", test::narrowSale(), "FACTURA SIMPLIFICADA"},
    };
    int wideWidth = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray job = selling::buildSaleTicket(c.ticket);
        const int columns = c.ticket.width;
        QTemporaryDir out;
        test::PrinterSim sim(out.path(), {QStringLiteral("--columns"), QString::number(columns)});
        sendJob(sim.port(), job);
        const QString text = QDir(out.path()).filePath(QStringLiteral("job-0001.txt"));
        ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(text); }, 15000));

        TicketPaper paper;
        paper.setJob(job, columns);
        const QImage printed(QDir(out.path()).filePath(QStringLiteral("job-0001.png")));
        ASSERT_FALSE(printed.isNull());
        EXPECT_EQ(paper.image().convertToFormat(QImage::Format_RGB32),
                  printed.convertToFormat(QImage::Format_RGB32))
            << "the screen and the simulator draw the same paper";
        EXPECT_EQ(paper.text(), QString::fromUtf8(readAll(text)));

        EXPECT_TRUE(paper.text().contains(QLatin1String(c.title)));
        EXPECT_TRUE(paper.text().contains(QStringLiteral("<< cut >>")));
        EXPECT_EQ(paper.text().contains(QStringLiteral("<< drawer pin 2")), c.ticket.open_drawer);
        // Never sideways: the paper's whole width is in view.
        EXPECT_GE(paper.minimumWidth(), paper.image().width());
        if (columns == 48) wideWidth = paper.image().width();
        if (columns == 32) {
            EXPECT_LT(paper.image().width(), wideWidth * 3 / 4);
        }
    }
}
