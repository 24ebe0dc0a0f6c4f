#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

#include "host/host_error.h"

namespace host {

namespace {
constexpr int kConnectWaitMs = 1000;
// How long a second start keeps trying to reach the first one, which may
// still be starting up and not yet listening when the second start comes.
constexpr int kWakeDeadlineMs = 10000;
constexpr int kWakeRetryMs = 50;
constexpr QByteArrayView kWakeMessage = "activate\n";
}  // namespace

SingleInstance::SingleInstance(const QString& scope, QObject* parent)
    : QObject(parent), m_scope(scope) {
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

SingleInstance::~SingleInstance() {
    // The socket closes before the lock goes, so a start that finds the lock
    // free never meets a socket of this till.
    m_server.close();
    m_lock.reset();
}

bool SingleInstance::claim() {
    try {
        m_lock = InstanceLock::acquire(m_scope.toStdString());
    } catch (const HostError&) {
        // The system could not make the lock at all: fall back to the socket
        // alone rather than refuse to sell.
        return claimBySocketOnly();
    }
    if (!m_lock) {
        const QDeadlineTimer deadline(kWakeDeadlineMs);
        while (!wakeRunningInstance() && !deadline.hasExpired()) {
            QThread::msleep(kWakeRetryMs);
        }
        return false;  // woken or not, the other till is the running one
    }
    // With the lock held, a socket of this name is a leftover of a till that
    // ended without closing it.
    QLocalServer::removeServer(m_name);
    // Without a socket a second start cannot wake this till, but the lock
    // still keeps it the only one.
    m_server.listen(m_name);
    return true;
}

bool SingleInstance::claimBySocketOnly() {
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
