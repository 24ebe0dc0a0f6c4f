/*
 * Answers HTTP requests for a small manifest, an installer and its detached signature, and spoils
 * the download on demand. Each accepted connection feeds serve(), which handles one request line,
 * picks the reply by file name and current mode, and then closes, resets or leaves the connection
 * hanging. Two Ed25519 keys live as long as the server object: publicKeyPem() exports the first,
 * and sign() uses either. Everything runs on the Qt event loop, so writes are only queued and the
 * mode and version are read afresh for each request.
 */
#include "update_server.h"

#include <memory>

#include <QTcpSocket>
#include <QTimer>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace update_server {

namespace {

// Largest slice given to one socket write. An installer of 1 000 000 bytes goes out as 61 full
// slices and a last one of 576.
constexpr qint64 kPiece = 16'384;

// The caller owns the key and must free it; null means that generation failed.
EVP_PKEY* newKey() {
    return EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
}

// A negative length leaves Content-Length out, and the body then ends where the connection does,
// which "Connection: close" announces.
QByteArray head(int status, const char* reason, const char* type, qint64 length) {
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    text += QByteArray("Content-Type: ") + type + "\r\nConnection: close\r\nCache-Control: no-store\r\n";
    if (length >= 0) text += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return text + "\r\n";
}

// A connection that breaks: once the client's side has taken every byte sent,
// the socket is closed with a reset rather than an orderly end. A client
// that has read the half by then sees a transfer error; one whose HTTP stack
// finds the half and the reset waiting together may end the body there
// instead, as a body shorter than announced ("Descarga incompleta").
void resetOnceDelivered(QTcpSocket* socket) {
    // As a child of the socket the timer dies with it, so no tick can touch a deleted socket.
    auto* poll = new QTimer(socket);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, socket, [socket, poll, waited] {
        int unacknowledged = 0;
        const int fd = static_cast<int>(socket->socketDescriptor());
        socket->flush();
        // Sent bytes wait in two places: Qt's write buffer, which flush() hands to the kernel, and
        // the kernel's queue, where SIOCOUTQ counts those the peer has not acknowledged. Both must
        // be empty, because a reset discards whatever is left.
        const bool delivered = socket->bytesToWrite() == 0 && fd >= 0 &&
                               ::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
        if (!delivered && ++*waited < 400) return;  // 2 s at the most
        poll->stop();
        if (fd >= 0) {
            // Lingering switched on with a time of zero makes the close send a reset, so it must
            // be set before abort() closes the descriptor.
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        socket->abort();
    });
    poll->start(5);
}

}  // namespace

// The match is exact and case-sensitive. On false *mode is left untouched, so callers must check
// the result before using it.
bool parseMode(const QString& text, Mode* mode) {
    static const std::pair<const char*, Mode> names[] = {
        {"normal", Mode::Normal},           {"other-key", Mode::OtherKey},
        {"unsigned", Mode::Unsigned},       {"lying-length", Mode::LyingLength},
        {"drop-halfway", Mode::DropHalfway}, {"no-length", Mode::NoLength},
        {"stall", Mode::Stall},
    };
    for (const auto& [name, value] : names) {
        if (text == QLatin1String(name)) {
            *mode = value;
            return true;
        }
    }
    return false;
}

// The two keys are generated separately, so a signature by the second is well formed yet fails
// against the exported public key.
UpdateServer::UpdateServer(QString version, QByteArray installer, QObject* parent)
    : QObject(parent), m_version(std::move(version)), m_installer(std::move(installer)),
      m_key(newKey()), m_otherKey(newKey()) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // A pending socket starts as a child of m_server; from here this object owns it,
            // unless its disconnection deletes it sooner.
            socket->setParent(this);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

UpdateServer::~UpdateServer() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_otherKey));
}

bool UpdateServer::listen(quint16 port) {
    return m_server.listen(QHostAddress::LocalHost, port);
}

// Meaningful only after listen() has succeeded, as the port is 0 until then. The path must stay in
// step with the prefix in serve().
QString UpdateServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1/descargas").arg(port());
}

QByteArray UpdateServer::publicKeyPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, static_cast<EVP_PKEY*>(m_key));
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The data pointer leads into the BIO's own memory, so the bytes are copied before the BIO is
    // freed.
    QByteArray pem(data, static_cast<int>(size));
    BIO_free(bio);
    return pem;
}

QByteArray UpdateServer::sign(const QByteArray& data, bool otherKey) const {
    EVP_PKEY* key = static_cast<EVP_PKEY*>(otherKey ? m_otherKey : m_key);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t length = static_cast<size_t>(signature.size());
    // Ed25519 does its own hashing: the digest must be null, and the data is signed in one call
    // rather than in updates. length goes in as the room available, 64 bytes, and comes out as the
    // size written.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(data.constData()),
                   static_cast<size_t>(data.size()));
    EVP_MD_CTX_free(context);
    signature.resize(static_cast<int>(length));
    return signature;
}

void UpdateServer::serve(QTcpSocket* socket) {
    // readyRead can fire before a whole line is there, and again for later header lines. The
    // property keeps those from being taken for a second request.
    if (!socket->canReadLine() || socket->property("served").toBool()) return;
    const QList<QByteArray> request = socket->readLine().trimmed().split(' ');
    socket->setProperty("served", true);
    // "GET /descargas/latest.json HTTP/1.1" splits into three, the path being the second. The
    // method is not looked at; a path that is missing or outside the prefix leaves name empty and
    // ends in the 404.
    const QByteArray path = request.size() >= 2 ? request[1] : QByteArray();
    const QByteArray prefix = "/descargas/";
    const QByteArray name = path.startsWith(prefix) ? path.mid(prefix.size()) : QByteArray();
    const QByteArray version = m_version.toUtf8();
    const QByteArray exe = "QuelvoZereraz-" + version + ".exe";
    const QByteArray deb = "quelvo-zereraz_" + version + "_amd64.deb";

    QByteArray reply;
    if (name == "latest.json") {
        const QByteArray body = "{\"version\":\"" + version + "\",\"notas\":\"demo\"}";
        reply = head(200, "OK", "application/json", body.size()) + body;
    } else if (name == exe + ".sig" || name == deb + ".sig") {
        if (m_mode == Mode::Unsigned) {
            reply = head(404, "Not Found", "text/plain", 0);
        } else {
            // Covers the whole installer in every mode, including those that send only half of it.
            const QByteArray signature = sign(m_installer, m_mode == Mode::OtherKey);
            reply = head(200, "OK", "application/octet-stream", signature.size()) + signature;
        }
    } else if (name == exe || name == deb) {
        // Counted before sending, so broken downloads count too; manifest and signature requests
        // do not.
        ++m_installerRequests;
        const qint64 size = m_installer.size();
        // For 1 000 000 bytes LyingLength states 2 000 000 and NoLength passes -1 to head(). The
        // half modes state the full size, which lets a client notice that bytes are lacking.
        const qint64 stated = m_mode == Mode::LyingLength ? size * 2 : m_mode == Mode::NoLength ? -1 : size;
        socket->write(head(200, "OK", "application/octet-stream", stated));
        const bool half = m_mode == Mode::DropHalfway || m_mode == Mode::Stall;
        const qint64 send = half ? size / 2 : size;
        for (qint64 at = 0; at < send; at += kPiece) {
            socket->write(m_installer.constData() + at, std::min(kPiece, send - at));
        }
        if (m_mode == Mode::DropHalfway) {
            resetOnceDelivered(socket);
        } else if (m_mode != Mode::Stall) {
            // Closes only after the queued bytes are written. Stall skips this, so its connection
            // stays open until the client leaves.
            socket->disconnectFromHost();
        }
        // The shared ending below would close the stalled connection and cut in on the delayed
        // reset.
        return;
    } else {
        reply = head(404, "Not Found", "text/plain", 0);
    }
    socket->write(reply);
    socket->disconnectFromHost();
}

}  // namespace update_server
