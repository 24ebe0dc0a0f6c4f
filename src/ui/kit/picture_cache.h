#pragma once
// Article pictures fetched from their addresses and kept, scaled to one size,
// while their owner lives. Only addresses the server may be reached at are
// fetched, a picture larger than any thumbnail is given up, and a failed one
// is not asked for again (its placeholder stays).

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

class QNetworkAccessManager;

class PictureCache : public QObject {
    Q_OBJECT
public:
    // How long one picture may take and how large it may be.
    struct Limits {
        int timeoutMs = 15000;
        qint64 maxBytes = 4 * 1024 * 1024;
    };

    // Pictures are scaled to fill a square of `px` device-independent pixels.
    explicit PictureCache(int px, QObject* parent = nullptr);

    void setNetwork(QNetworkAccessManager* network) { m_network = network; }
    QNetworkAccessManager* network() const { return m_network; }
    void setLimits(Limits limits) { m_limits = limits; }
    // Whether `url` was given up (refused, failed, too slow or too large).
    bool failed(const QString& url) const { return m_failed.contains(url); }

    // The picture at `url` when it has come; a null pixmap otherwise.
    QPixmap picture(const QString& url) const { return m_pictures.value(url); }
    // Starts fetching `url` unless it is here, on its way or failed, for a
    // screen of `ratio` device pixels per pixel.
    void fetch(const QString& url, qreal ratio);

signals:
    void loaded(const QString& url);

private:
    int m_px;
    Limits m_limits;
    QNetworkAccessManager* m_network = nullptr;
    QHash<QString, QPixmap> m_pictures;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};
