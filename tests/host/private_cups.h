#pragma once
// A private CUPS scheduler for the printing tests: its own cupsd on a socket
// in a temporary folder, with the raw queues "Cocina" and "Barra" and the
// stopped queue "Cerrada", whose device is a small capture backend that
// copies each job to a file. The machine's own CUPS, if any, is never touched.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace test {

class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts cupsd and waits until `ready` holds (or cupsd ended). Answers
    // nullopt when it runs, else why it cannot run here.
    std::optional<std::string> start(const std::function<bool()>& ready);

    // The scheduler's socket, for CUPS_SERVER (known before the start).
    QString socket() const { return m_socket; }
    // Where the capture backend writes the job of `queue`.
    QString capturePath(const QString& queue) const;
    // The bytes of the job that reached `queue`, once its file is complete.
    std::optional<QByteArray> waitForCapture(const QString& queue) const;
    // The end of the scheduler's error log, for failure messages.
    QString errorLog() const;

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_cupsd;
};

// Points libcups, and the programs started meanwhile, at `server` for the
// scope of one test.
class CupsServerScope {
public:
    explicit CupsServerScope(const QString& server);
    ~CupsServerScope();

private:
    QByteArray m_old;
    bool m_had;
};

// A test with its own scheduler, which libcups (and every program the test
// starts) uses; skipped where cupsd cannot run.
class PrivateCupsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::optional<QByteArray> waitForCapture(const QString& queue) const {
        return m_cups.waitForCapture(queue);
    }
    QString errorLog() const { return m_cups.errorLog(); }

    PrivateCups m_cups;
    std::optional<CupsServerScope> m_server;
};

}  // namespace test
