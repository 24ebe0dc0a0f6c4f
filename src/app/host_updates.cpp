/*
 * Answers the update banner's questions and runs its installs. Store checks and both kinds of
 * install are passed to the host, while the latest version is read over the network from a
 * manifest under the base address. Progress of a download is carried from the worker thread to
 * this object's thread and filtered by an install number.
 */
#include "app/host_updates.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include "update/version.h"

namespace host {

namespace {

constexpr int kManifestTimeoutMs = 20'000;

// Only https://, or http:// on this computer, like every request of the till.
bool allowedAddress(const QUrl& url) {
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") &&
           (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"));
}

}  // namespace

// Trailing slashes are cut, so that appending "/latest.json" does not produce a double slash.
HostUpdates::HostUpdates(Host& host, QNetworkAccessManager* network, QString base, QString running,
                         QObject* parent)
    : QObject(parent), m_host(host), m_network(network), m_base(std::move(base)), m_running(std::move(running)) {
    while (m_base.endsWith(QLatin1Char('/'))) m_base.chop(1);
}

QCoro::Task<update::StoreCheck> HostUpdates::checkStore() {
    const StoreCheckResult result = co_await m_host.buscarActualizacion();
    co_return update::StoreCheck{result.store, result.disponible, result.obligatoria};
}

// A missing network or a refused address gives nullopt without sending anything.
QCoro::Task<std::optional<std::string>> HostUpdates::latestVersion() {
    const QUrl url(m_base + QStringLiteral("/latest.json"));
    if (!m_network || !url.isValid() || !allowedAddress(url)) co_return std::nullopt;
    QNetworkRequest request(url);
    request.setRawHeader("Cache-Control", "no-store");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(kManifestTimeoutMs);
    QNetworkReply* reply = co_await m_network->get(request);
    // Without an HTTP answer the attribute is empty and toInt() gives 0, which fails the range
    // test below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool success = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    // The body must be read before the reply is handed to deleteLater().
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    co_return update::newerManifestVersion(success, body.toStdString(), m_running.toStdString());
}

QCoro::Task<std::string> HostUpdates::installFromStore() {
    co_return co_await m_host.instalarActualizacion();
}

QCoro::Task<void> HostUpdates::installVersion(std::string version,
                                              std::function<void(const update::Progress&)> onProgress) {
    // The number ties progress steps to their install. The first install takes 1 and its end
    // raises the counter to 2, so a queued step still carrying 1 is dropped.
    const unsigned install = ++m_install;
    QPointer<HostUpdates> self(this);
    // The steps come from the download's worker thread; they are shown on
    // this one, and only while this install's call has not ended.
    ProgressSink sink = [self, install, onProgress](const InstallProgress& step) {
        if (!self) return;
        const update::Progress progress{step.fase, step.descargado, step.total};
        QMetaObject::invokeMethod(
            self.data(),
            [self, install, onProgress, progress] {
                // Compared when the queued call runs, not when it is posted, since the install may
                // end in between.
                if (self && self->m_install == install && onProgress) onProgress(progress);
            },
            Qt::QueuedConnection);
    };
    try {
        co_await m_host.instalarExe(std::move(version), std::move(sink));
    } catch (...) {
        // A failed install retires its number as well. The object may have gone during the wait,
        // hence the test of self before touching a member.
        if (self) ++self->m_install;
        throw;
    }
    if (self) ++self->m_install;
}

}  // namespace host
