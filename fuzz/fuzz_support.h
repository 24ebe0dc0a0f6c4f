#pragma once
// What several fuzz targets share: one Qt application for the process, a task
// run to its end on an event loop, the input cut into parts, and a network
// that never leaves the process (every request gets the answer the target
// chose, or no answer at all).

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace fuzz {

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return QCoreApplication::instance() ? QCoreApplication::instance()
                                            : new QCoreApplication(argc, argv);
    }();
    return *app;
}

// Reads the input front to back; past its end every read gives zeros.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_data(reinterpret_cast<const char*>(data)), m_size(size) {}
    std::uint8_t byte() { return m_pos < m_size ? static_cast<std::uint8_t>(m_data[m_pos++]) : 0; }
    // Up to the next `separator` (dropped), or the rest.
    std::string_view until(char separator) {
        const std::string_view rest(m_data + m_pos, m_size - m_pos);
        const auto at = rest.find(separator);
        if (at == std::string_view::npos) {
            m_pos = m_size;
            return rest;
        }
        m_pos += at + 1;
        return rest.substr(0, at);
    }
    std::string_view rest() {
        const std::string_view out(m_data + m_pos, m_size - m_pos);
        m_pos = m_size;
        return out;
    }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A stop the fuzzer reports as a crash, with the reason on standard error.
[[noreturn]] inline void fault(const char* what) {
    std::fprintf(stderr, "fuzz target fault: %s\n", what);
    std::abort();
}

template <typename T>
struct Finished {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> driveTask(QCoro::Task<T> task, Finished<T>* out, QEventLoop* loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value.emplace();
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (loop) loop->quit();
}

// Runs `task` until it ends. A task that is still waiting after `limitMs` is a
// hang: every answer of the targets' network is immediate.
template <typename T>
Finished<T> run(QCoro::Task<T> task, int limitMs = 20000) {
    QEventLoop loop;
    Finished<T> out;
    auto driver = driveTask(std::move(task), &out, &loop);
    if (!out.done) {
        QTimer::singleShot(limitMs, &loop, [&loop] { loop.exit(1); });
        loop.exec();
    }
    if (!out.done) fault("a task did not finish");
    return out;
}

// Spins the event loop until `condition` holds; false after `limitMs`.
template <typename F>
bool waitFor(F condition, int limitMs = 20000) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    poll.start(0);
    loop.exec();
    return condition();
}

// One answer of the canned network: its status and body, delivered from the
// event loop as a real reply would be.
class CannedReply final : public QNetworkReply {
public:
    CannedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                std::optional<int> status, QByteArray body, QObject* parent)
        : QNetworkReply(parent), m_body(std::move(body)) {
        setRequest(request);
        setOperation(operation);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QTimer::singleShot(0, this, [this, status] {
            if (status) {
                setAttribute(QNetworkRequest::HttpStatusCodeAttribute, *status);
                if (*status < 200 || *status > 299) {
                    setError(QNetworkReply::UnknownContentError, QStringLiteral("status"));
                }
                emit metaDataChanged();
                if (!m_body.isEmpty()) emit readyRead();
            } else {
                setError(QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
                emit errorOccurred(QNetworkReply::ConnectionRefusedError);
            }
            setFinished(true);
            emit finished();
        });
    }
    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min<qint64>(maxSize, m_body.size() - m_read);
        if (count <= 0) return -1;
        std::memcpy(data, m_body.constData() + m_read, static_cast<std::size_t>(count));
        m_read += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

// Every request is answered by `answer`: a status and body, or none (no
// connection). Nothing leaves the process.
class CannedNetwork final : public QNetworkAccessManager {
public:
    struct Answer {
        std::optional<int> status;
        QByteArray body;
    };
    std::function<Answer(const QNetworkRequest&)> answer = [](const QNetworkRequest&) {
        return Answer{};
    };
    int requests = 0;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoing) override {
        if (outgoing) outgoing->readAll();
        ++requests;
        Answer a = answer(request);
        return new CannedReply(operation, request, a.status, std::move(a.body), this);
    }
};

}  // namespace fuzz
