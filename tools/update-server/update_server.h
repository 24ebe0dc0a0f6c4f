#pragma once
// A download location on loopback for demos and tests: the manifest
// "latest.json" and signed installers of one version, under both the Windows
// and the Debian file names, each with a detached signature beside it. The
// key pair is made when the server starts; only its public half is handed
// out. Switches make it misbehave the ways a real download can.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace update_server {

enum class Mode {
    Normal,      // a good installer, signed by the maker's key
    OtherKey,    // signed, but by another key
    Unsigned,    // no signature file at all
    LyingLength, // announces more bytes than it sends, then closes
    DropHalfway, // closes the connection after half the file
    NoLength,    // states no length; the end of the connection ends the body
    Stall,       // sends half the file and then nothing, connection open
};

bool parseMode(const QString& text, Mode* mode);

class UpdateServer : public QObject {
    Q_OBJECT
public:
    // `installer` is the file served for every installer name.
    UpdateServer(QString version, QByteArray installer, QObject* parent = nullptr);
    ~UpdateServer() override;

    // Listens on 127.0.0.1 only; 0 picks a free port.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QString base() const;  // http://127.0.0.1:PORT/descargas

    void setMode(Mode mode) { m_mode = mode; }
    void setVersion(QString version) { m_version = std::move(version); }
    // PEM of the key whose signatures the server serves in the normal mode.
    QByteArray publicKeyPem() const;
    // A signature of `data` by the served key, or by the other one.
    QByteArray signature(const QByteArray& data, bool otherKey) const { return sign(data, otherKey); }
    // How many installer requests came in.
    int installerRequests() const { return m_installerRequests; }

private:
    void serve(QTcpSocket* socket);
    QByteArray sign(const QByteArray& data, bool otherKey) const;

    QTcpServer m_server;
    QString m_version;
    QByteArray m_installer;
    Mode m_mode = Mode::Normal;
    int m_installerRequests = 0;
    void* m_key = nullptr;       // EVP_PKEY*
    void* m_otherKey = nullptr;  // EVP_PKEY*
};

}  // namespace update_server
