#include "host/installer_download.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace host {

namespace {

// Pieces are handed on at most this large, so the progress spacing falls on
// the same byte counts however the network groups its packets.
constexpr qint64 kPieceBytes = 16'384;

const char* reasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return nullptr;
    }
}

// The installer may come only from an https:// address, or plain http:// on
// this very computer (the demo's and the tests' server).
QUrl checkedAddress(const std::string& base, const std::string& file) {
    QString text = QString::fromStdString(base);
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    const QUrl url(text + QLatin1Char('/') + QString::fromStdString(file), QUrl::StrictMode);
    const QString host = url.host();
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
    if (!url.isValid() || !(url.scheme() == QLatin1String("https") ||
                            (url.scheme() == QLatin1String("http") && loopback))) {
        throw HostError("Dirección de descarga no válida");
    }
    return url;
}

struct Fetched {
    std::int64_t received = 0;
    std::optional<std::int64_t> total;
};

// GETs `url` into `path` (replacing it). `onPieces` runs once the answer is
// known to be a success (with 0) and after every piece written.
Fetched fetchToFile(const QUrl& url, const QString& path, DownloadTimeouts timeouts,
                    const std::function<void(const Fetched&)>& onPieces) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // The body is stored as it comes; a compressed one would not match its length.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("Cache-Control", "no-store");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network.get(request);

    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    bool timedOut = false;
    bool answered = false;
    std::optional<std::string> failure;
    QFile file(path);
    Fetched fetched;

    const auto answer = [&] {
        if (answered || failure) return;
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid()) return;
        const int status = statusValue.toInt();
        if (status >= 300 && status < 400) return;  // a redirect being followed
        answered = true;
        if (status < 200 || status > 299) {
            const char* phrase = reasonPhrase(status);
            const std::string reason =
                phrase ? phrase
                       : reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
            failure = "Descarga: " + std::to_string(status) + (reason.empty() ? "" : " " + reason);
            reply->abort();
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) fetched.total = length.toLongLong();
        // The folder may be shared with other users (/tmp): whatever sits
        // under this name (a link planted there, a file of an earlier
        // attempt) goes, and the file is made anew, never opened through a
        // link. A name that cannot be removed, being someone else's, fails.
        QFile::remove(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            failure = file.errorString().toStdString();
            reply->abort();
            return;
        }
        onPieces(fetched);
    };
    // Whole pieces while the body runs, the rest at its end.
    const auto drain = [&](bool ended) {
        if (!answered || failure) return;
        char buffer[kPieceBytes];
        while (reply->bytesAvailable() >= kPieceBytes || (ended && reply->bytesAvailable() > 0)) {
            const qint64 got = reply->read(buffer, kPieceBytes);
            if (got <= 0) return;
            if (file.write(buffer, got) != got) {
                failure = file.errorString().toStdString();
                reply->abort();
                return;
            }
            fetched.received += got;
            onPieces(fetched);
        }
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        answer();
        silence.start(timeouts.read);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        answer();
        silence.start(timeouts.read);
        drain(false);
    });
    QObject::connect(&silence, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start(timeouts.connect);
    if (!reply->isFinished()) loop.exec();
    silence.stop();
    answer();
    drain(true);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    file.close();
    if (failure) throw HostError(*failure);
    if (timedOut) {
        throw HostError(answered ? "Descarga: sin datos durante demasiado tiempo"
                                 : "Descarga: el servidor no responde");
    }
    if (error != QNetworkReply::NoError) throw HostError(errorText.toStdString());
    if (!answered) throw HostError("Descarga: respuesta no válida");
    return fetched;
}

}  // namespace

bool validInstallerVersion(std::string_view version) {
    if (version.empty() || version.size() > 20) return false;
    bool groupHasDigit = false;
    for (const char c : version) {
        if (c >= '0' && c <= '9') {
            groupHasDigit = true;
        } else if (c == '.' && groupHasDigit) {
            groupHasDigit = false;
        } else {
            return false;
        }
    }
    return groupHasDigit;
}

void downloadAndStartInstaller(const std::string& version, const std::string& base,
                               const std::string& folder, InstallerSystem& installer,
                               const ProgressSink& progress, DownloadTimeouts timeouts) {
    if (!validInstallerVersion(version)) throw HostError(kBadVersionText);
    // The version is digits and dots only, so the name cannot leave the folder.
    const std::string name = installer.fileName(version);
    const QUrl url = checkedAddress(base, name);
    const QString path = QString::fromStdString(folder) + QLatin1Char('/') + QString::fromStdString(name);

    std::int64_t lastEvent = 0;
    const Fetched fetched = fetchToFile(url, path, timeouts, [&](const Fetched& now) {
        if (now.received == 0) {
            progress(InstallProgress{"descargando", 0, now.total});
            lastEvent = 0;
        } else if (now.received - lastEvent >= kProgressSpacing) {
            progress(InstallProgress{"descargando", now.received, now.total});
            lastEvent = now.received;
        }
    });
    if (fetched.total && *fetched.total != fetched.received) {
        QFile::remove(path);
        throw HostError(kIncompleteText);
    }

    // A signature that cannot be fetched is no signature.
    const QString signaturePath = path + QLatin1String(kSignatureSuffix);
    bool signatureHere = true;
    if (installer.detachedSignature()) {
        try {
            const QUrl signatureUrl = checkedAddress(base, name + kSignatureSuffix);
            fetchToFile(signatureUrl, signaturePath, timeouts, [](const Fetched&) {});
        } catch (const HostError&) {
            signatureHere = false;
        }
    }
    const auto removeAll = [&] {
        QFile::remove(path);
        if (installer.detachedSignature()) QFile::remove(signaturePath);
    };

    // The system's own spelling of the path for the checks and the start.
    const std::string systemPath = QDir::toNativeSeparators(path).toStdString();
    const InstallProgress done{"", fetched.received, fetched.total};
    progress(InstallProgress{"comprobando", done.descargado, done.total});
    if (!signatureHere || !installer.signatureValid(systemPath)) {
        removeAll();
        throw HostError(kUnsignedText);
    }
    if (installer.detachedSignature()) QFile::remove(signaturePath);

    progress(InstallProgress{"instalando", done.descargado, done.total});
    try {
        installer.start(systemPath);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

}  // namespace host
