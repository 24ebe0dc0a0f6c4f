#pragma once
// What the benchmarks against the demo server share: the real server program
// started on a loopback port it takes itself, with a catalogue of the asked size, a small
// blocking HTTP client for preparing data, and a way to run a coroutine to its
// end on this thread's event loop.

#include <QByteArray>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "base/json.h"

namespace bench {

// A loopback port nobody listens on right now: a server address there is a
// till without a connection (the connection is refused at once).
inline quint16 unusedLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class DemoServer {
public:
    explicit DemoServer(int catalogueSize) {
        const QString program =
            QCoreApplication::applicationDirPath() + "/../bin/quelvo-demo-server";
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // The server takes a free port itself and names it: one picked here
        // could be taken by another program on this shared machine meanwhile.
        m_process.start(program, {"--port", "0", "--data", m_dir.path(), "--seed", "es",
                                  "--catalog-size", QString::number(catalogueSize)});
        QDeadlineTimer deadline(300000);
        QByteArray output;
        qsizetype ready = -1;
        while (!deadline.hasExpired()) {
            ready = output.indexOf("listening on");
            if (ready >= 0 && output.indexOf('\n', ready) > ready) break;
            if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning)
                break;
            output += m_process.readAll();
        }
        const qsizetype end = ready < 0 ? -1 : output.indexOf('\n', ready);
        if (end < 0) throw std::runtime_error("demo server did not start: " + output.toStdString());
        const QByteArray line = output.mid(ready, end - ready).trimmed();
        m_port = static_cast<quint16>(line.mid(line.lastIndexOf(':') + 1).toUInt());
        if (m_port == 0) throw std::runtime_error("demo server named no port: " + line.toStdString());
    }
    ~DemoServer() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // CPU seconds the server process has used so far (all its threads). The
    // machine is shared, so wall-clock rates also measure the neighbours; the
    // rate per server CPU second is the server's own cost.
    double cpuSeconds() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly)) return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) return 0;
        return (fields[11].toDouble() + fields[12].toDouble()) /
               static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// Blocking requests for setting data up; the till's own client is not used
// here so that what is measured is only what the benchmark names.
class Client {
public:
    explicit Client(QString base) : m_base(std::move(base)) {}
    QString token, seller;

    // One request, waited for; returns the raw body.
    QByteArray call(const QByteArray& method, const QString& path, const Json* body = nullptr) {
        QNetworkRequest request(QUrl(m_base + path));
        if (!token.isEmpty()) request.setRawHeader("authorization", "Bearer " + token.toUtf8());
        if (!seller.isEmpty()) request.setRawHeader("x-seller-id", seller.toUtf8());
        QByteArray data;
        if (body) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            data = QByteArray::fromStdString(body->dump());
        }
        QNetworkReply* reply = m_nam.sendCustomRequest(request, method, data);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const QByteArray answer = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        if (status < 200 || status > 299) {
            throw std::runtime_error(path.toStdString() + " answered " + std::to_string(status) +
                                     ": " + answer.toStdString());
        }
        return answer;
    }
    Json json(const QByteArray& method, const QString& path, const Json* body = nullptr) {
        return Json::parse(call(method, path, body).toStdString());
    }

private:
    QString m_base;
    QNetworkAccessManager m_nam;
};

// Runs a task to its end on this thread's event loop; its failure is thrown here.
template <typename T>
QCoro::Task<void> finish(QCoro::Task<T> task, bool* done, std::exception_ptr* failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}
// Serves this thread's event loop until `done` holds. The thread sleeps while
// nothing happens (a busy loop would take a core from the workers being
// measured); a 1 ms timer wakes it to look at `done` again.
template <typename Done>
void spinUntil(Done done) {
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.start(1);
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
template <typename T>
void runToEnd(QCoro::Task<T> task) {
    bool done = false;
    std::exception_ptr failure;
    auto driver = finish(std::move(task), &done, &failure);
    spinUntil([&done] { return done; });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace bench
