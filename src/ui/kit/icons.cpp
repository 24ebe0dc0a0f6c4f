/*
 * Renders an embedded SVG symbol as a pixmap in one flat colour, and builds a button's icon from
 * three such tints: normal, checked and faded for disabled.
 */
#include "ui/kit/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace icons {

QPixmap pixmap(const QString& name, int size, const QColor& color) {
    QFile file(QStringLiteral(":/symbols/%1-symbolic.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QSvgRenderer renderer(file.readAll());
    if (!renderer.isValid()) return {};
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Size 24 at ratio 2 gives 48x48 device pixels, still painted in 24 units because the ratio is
    // set before the painter starts.
    QPixmap result(QSize(size, size) * ratio);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // The symbol's shape kept, its colour replaced.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn scales the colour by the alpha already painted, so smooth edges stay smooth; it
    // must follow the render.
    painter.fillRect(QRectF(0, 0, size, size), color);
    return result;
}

QIcon icon(const QString& name, int size, const QColor& normal, const QColor& checked) {
    const QPixmap off = pixmap(name, size, normal);
    if (off.isNull()) return {};
    QIcon result;
    result.addPixmap(off, QIcon::Normal, QIcon::Off);
    result.addPixmap(pixmap(name, size, checked), QIcon::Normal, QIcon::On);
    QColor faded = normal;
    faded.setAlphaF(0.35f);
    result.addPixmap(pixmap(name, size, faded), QIcon::Disabled, QIcon::Off);
    return result;
}

}  // namespace icons
