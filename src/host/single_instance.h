#pragma once
// One running till per user and data folder. The first process takes the
// system's instance lock (instance_lock.h) and listens on a local socket; a
// later one finds the lock taken, only wakes the first through the socket,
// and leaves. The lock, not the socket, decides: two near-simultaneous
// starts cannot both run against the same database and serial port.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

#include "host/instance_lock.h"

namespace host {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `scope` identifies the user's till (its data folder): two tills of
    // different data folders never see each other.
    explicit SingleInstance(const QString& scope, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance. False when another
    // one was already running; it has been asked to come to the front.
    bool claim();

    QString serverName() const { return m_name; }

signals:
    void activationRequested();

private:
    bool wakeRunningInstance();
    bool claimBySocketOnly();
    QString m_scope;
    QString m_name;
    QLocalServer m_server;
    std::unique_ptr<InstanceLock> m_lock;
};

}  // namespace host
