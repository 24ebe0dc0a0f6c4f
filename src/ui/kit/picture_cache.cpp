#include "ui/kit/picture_cache.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "api/client.h"

PictureCache::PictureCache(int px, QObject* parent) : QObject(parent), m_px(px) {}

void PictureCache::fetch(const QString& url, qreal ratio) {
    if (url.isEmpty() || !m_network || m_pictures.contains(url) || m_loading.contains(url) || m_failed.contains(url))
        return;
    const QUrl address(url);
    // Pictures come from the same places the server may be reached at.
    if (!api::isAllowedUrl(address)) {
        m_failed.insert(url);
        return;
    }
    m_loading.insert(url);
    QNetworkRequest request(address);
    request.setTransferTimeout(m_limits.timeoutMs);
    // A redirection is followed only to an address the rule above allows.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (api::isAllowedUrl(target)) {
            emit reply->redirectAllowed();
        } else {
            reply->abort();
        }
    });
    // A picture larger than any thumbnail is not kept waiting for, whether
    // its length is announced or not.
    const qint64 most = m_limits.maxBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, most](qint64 received, qint64 total) {
        if (received > most || total > most) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, ratio, most] {
        reply->deleteLater();
        m_loading.remove(url);
        QPixmap picture;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A body that came whole before its progress could stop it is
        // measured here too.
        const QByteArray body = reply->read(most + 1);
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300 || body.size() > most ||
            !picture.loadFromData(body)) {
            m_failed.insert(url);
            return;
        }
        picture = picture.scaled(QSize(m_px, m_px) * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        m_pictures.insert(url, picture);
        emit loaded(url);
    });
}
