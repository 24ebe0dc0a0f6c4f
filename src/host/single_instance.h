#pragma once
// One running till per user: the first process listens on a local socket, a
// later one only wakes it and leaves.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace host {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `scope` identifies the user's till (its data folder): two tills of
    // different data folders never see each other.
    explicit SingleInstance(const QString& scope, QObject* parent = nullptr);

    // True when this process is now the running instance. False when another
    // one was already running; it has been asked to come to the front.
    bool claim();

    QString serverName() const { return m_name; }

signals:
    void activationRequested();

private:
    bool wakeRunningInstance();
    QString m_name;
    QLocalServer m_server;
};

}  // namespace host
