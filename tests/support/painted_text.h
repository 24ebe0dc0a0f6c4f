#pragma once
// A line of text as a line of `direction` paints it, cut to its ink: two
// texts that read the same in a row of either direction give equal images,
// whatever the row's own width.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace test {

inline QImage paintedText(const QString& text, Qt::LayoutDirection direction, const QFont& font) {
    QImage image(900, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setLayoutDirection(direction);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.end();
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
    return image.copy(ink);
}

}  // namespace test
