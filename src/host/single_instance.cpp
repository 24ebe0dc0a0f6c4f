#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QLocalSocket>

namespace host {

namespace {
constexpr int kConnectWaitMs = 1000;
constexpr QByteArrayView kWakeMessage = "activate\n";
}  // namespace

SingleInstance::SingleInstance(const QString& scope, QObject* parent) : QObject(parent) {
    const QByteArray digest =
        QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_name = QStringLiteral("quelvo-zereraz-") + QString::fromLatin1(digest);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Whatever the second start sent (arguments, folder), it only means "come to the front".
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                socket->readAll();
                emit activationRequested();
            });
        }
    });
}

bool SingleInstance::wakeRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectWaitMs)) {
        return false;
    }
    socket.write(kWakeMessage.data(), kWakeMessage.size());
    socket.waitForBytesWritten(kConnectWaitMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (wakeRunningInstance()) {
            return false;
        }
        if (m_server.listen(m_name)) {
            return true;
        }
        if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
            // Nobody answered on the name: a socket file left by a till that
            // crashed. Remove it, unless another start just took it (the next
            // attempt then wakes that one).
            if (!wakeRunningInstance()) {
                QLocalServer::removeServer(m_name);
            } else {
                return false;
            }
        }
    }
    // The socket could not be set up at all: run anyway rather than refuse to sell.
    return true;
}

}  // namespace host
