#pragma once
// A picture server on 127.0.0.1 for the tests of picture fetching: GET
// requests answered from a table of paths, each with its status, body, an
// optional delay before the answer, an optional redirection, and whether its
// length is announced. It counts the requests of each path.

#include <QByteArray>
#include <QBuffer>
#include <QColor>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <map>

namespace test {

class PictureServer {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        bool announceLength = true;
        QByteArray location;  // sent as Location when set
    };

    // On 127.0.0.1 unless told another loopback address (::1 stands for a
    // loopback name the picture rule does not allow).
    explicit PictureServer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
        m_server.listen(address, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    QString url(const QString& path) const {
        const QHostAddress address = m_server.serverAddress();
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(address.toString())
                                 : address.toString();
        return QStringLiteral("http://%1:%2%3").arg(host).arg(m_server.serverPort()).arg(path);
    }
    void serve(const QByteArray& path, int status, const QByteArray& body) { m_routes[path] = Route{status, body, 0, true, {}}; }
    void serve(const QByteArray& path, Route route) { m_routes[path] = std::move(route); }
    int requests(const QByteArray& path) const {
        const auto found = m_counts.find(path);
        return found == m_counts.end() ? 0 : found->second;
    }

    // A plain PNG of `side` × `side` pixels in one colour.
    static QByteArray png(int side = 64, QColor colour = QColor(200, 40, 40)) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private:
    void answer(QTcpSocket* socket) {
        QByteArray& buffer = m_pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QByteArray path = buffer.split(' ').value(1);
        m_pending.erase(socket);
        ++m_counts[path];
        const auto found = m_routes.find(path);
        const Route route = found == m_routes.end() ? Route{404, "not here", 0, true, {}} : found->second;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
        if (route.announceLength) head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
        if (!route.location.isEmpty()) head += "Location: " + route.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        const QByteArray reply = head + route.body;
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(route.delayMs, socket, [guard, reply] {
            if (!guard) return;
            guard->write(reply);
            guard->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    std::map<QByteArray, Route> m_routes;
    std::map<QByteArray, int> m_counts;
    std::map<QTcpSocket*, QByteArray> m_pending;
};

}  // namespace test
