#include "ui/kit/picture_cache.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "api/client.h"

namespace {

constexpr int kPictureTimeoutMs = 15000;
constexpr qint64 kPictureMaxBytes = 4 * 1024 * 1024;

}  // namespace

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
    request.setTransferTimeout(kPictureTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kPictureMaxBytes || total > kPictureMaxBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, ratio] {
        reply->deleteLater();
        m_loading.remove(url);
        QPixmap picture;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300 ||
            !picture.loadFromData(reply->readAll())) {
            m_failed.insert(url);
            return;
        }
        picture = picture.scaled(QSize(m_px, m_px) * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        m_pictures.insert(url, picture);
        emit loaded(url);
    });
}
