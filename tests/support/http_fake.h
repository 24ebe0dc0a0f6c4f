/*
 * Serves canned HTTP answers from inside the test's own event loop, without a thread. Each
 * connection collects bytes in its own buffer until tryAnswer finds a complete request, which is
 * recorded, passed to the handler and answered through two timers, one before the headers and one
 * before the body. A connection carries one request and is then closed. Nothing is accepted or
 * answered unless the event loop runs.
 */
#pragma once
#include <stdexcept>
// A small HTTP/1.1 server on 127.0.0.1 for client tests: it records every
// request and answers each with what the test's handler says, optionally late.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <vector>

namespace test {

struct FakeRequest {
    QByteArray method;
    QByteArray target;                      // path and query as sent
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    // Both lookups compare exactly, so ask with the lower-case name; header() gives an empty value
    // for an absent one.
    bool has(const QByteArray& name) const { return headers.contains(name); }
    QByteArray header(const QByteArray& name) const { return headers.value(name); }
};

struct FakeResponse {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    int headerDelayMs = 0;                         // wait before the status line
    int bodyDelayMs = 0;                           // wait between the headers and the body
    bool hangUp = false;                           // close the connection without answering
    QList<QPair<QByteArray, QByteArray>> headers;  // further response headers
};

class HttpFake : public QObject {
public:
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    HttpFake() {
        // Port 0 lets the system pick a free port, which baseUrl() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Every request in order of arrival.
    const std::vector<FakeRequest>& requests() const { return m_requests; }
    // Needs at least one recorded request: back() on an empty vector is undefined.
    const FakeRequest& last() const { return m_requests.back(); }
    // The latest request to `path` (query aside): a registered till also
    // synchronises on its own, so the very last request may be another one.
    const FakeRequest& lastTo(const QByteArray& path) const {
        // Searches from the newest backwards. Requiring the end or a '?' after the path keeps
        // "/sales" from matching "/sales-report".
        for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
            if (it->target == path || it->target.startsWith(path + '?')) return *it;
        }
        throw std::runtime_error("no request to " + path.toStdString());
    }

private:
    void accept() {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // drained.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            // A request can arrive in several pieces. The buffer is shared with the lambda and
            // lives as long as that connection does.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                tryAnswer(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void tryAnswer(QTcpSocket* socket, QByteArray& buffer) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        FakeRequest request;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Only the first colon separates, so "Host: localhost:8080" keeps its port in the
            // value. A repeated header keeps its last value.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With the headers ending at 100 and a length of 20,
        // it waits until 124 bytes are there; without Content-Length the body is empty.
        if (buffer.size() < end + 4 + length) return;
        request.body = buffer.mid(end + 4, length);
        // Emptied so that a later readyRead does not answer the same request twice.
        buffer.clear();
        m_requests.push_back(request);

        // The handler runs at once, after the request is recorded; the delays postpone only the
        // reply. Without a handler the answer is 200 with {}.
        const FakeResponse response = m_handler ? m_handler(request) : FakeResponse{};
        // The client may give up during a delay, which deletes the socket; the guard then turns
        // null and the timers do nothing.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.headerDelayMs, this, [guard, response] {
            if (!guard) return;
            if (response.hangUp) {
                guard->abort();
                return;
            }
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            if (!response.contentType.isEmpty())
                head += "Content-Type: " + response.contentType + "\r\n";
            for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
            head += "Connection: close\r\n\r\n";
            guard->write(head);
            // Pushes the headers out now, so that a client really sees them before the body delay
            // begins.
            guard->flush();
            QTimer::singleShot(response.bodyDelayMs, guard, [guard, response] {
                if (!guard) return;
                guard->write(response.body);
                // Closes only after the pending bytes are written, unlike abort() above.
                guard->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    Handler m_handler;
    std::vector<FakeRequest> m_requests;
};

}  // namespace test
