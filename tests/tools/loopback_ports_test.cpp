// The port the tests hand to the till where nothing must answer: held, it
// refuses connections and no other test's server can take it meanwhile.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "tool_process.h"

namespace {

TEST(LoopbackPorts, AHeldPortRefusesConnectionsAndNoServerCanTakeIt) {
    const test::RefusingPort held;
    ASSERT_NE(held.port(), 0);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, held.port());
    EXPECT_FALSE(client.waitForConnected(5000));
    EXPECT_EQ(client.error(), QAbstractSocket::ConnectionRefusedError) << client.errorString().toStdString();

    // As another test's server would try, with address reuse on.
    QTcpServer other;
    EXPECT_FALSE(other.listen(QHostAddress::LocalHost, held.port()));
    EXPECT_FALSE(other.listen(QHostAddress::Any, held.port()));
    // A tool asked for that very port cannot start on it either.
    QTemporaryDir out;
    EXPECT_THROW(test::ToolProcess(QStringLiteral("quelvo-printer-sim"),
                                   {QStringLiteral("--port"), QString::number(held.port()),
                                    QStringLiteral("--out"), out.path()},
                                   QStringLiteral("listening on"), 10000),
                 std::runtime_error);
}

}  // namespace
