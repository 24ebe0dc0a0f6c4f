/*
 * Draws a catalogue row straight from the model's roles, without a widget for each row. The row is
 * cut into four cells by columnWidths(), mirrored for right-to-left languages, and filled from the
 * name cell to the stock pill. A picture missing from the cache is requested while painting;
 * ProductsView repaints the list when the cache reports it loaded, and that paint finds it. Row
 * height and picture size are static, so they can be asked for before a delegate exists.
 */
#include "ui/backoffice/products/product_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "backoffice/products/product_model.h"
#include "backoffice/products/products.h"
#include "i18n/i18n.h"
#include "ui/backoffice/products/product_detail.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/theme.h"

using products::ProductModel;

ProductDelegate::ProductDelegate(PictureCache& pictures, QObject* parent)
    : QStyledItemDelegate(parent), m_pictures(pictures) {}

int ProductDelegate::rowHeight() {
    return theme::kTouchTarget + theme::kSpace8;
}

int ProductDelegate::pictureSize() {
    // Smaller than rowHeight() by kSpace8 plus kSpace4, which paint() shares out above and below.
    // ProductsView creates the list's picture cache with this same size.
    return theme::kTouchTarget - theme::kSpace4;
}

void ProductDelegate::columnWidths(int width, int (&widths)[4]) {
    // Twentieths: the name nine, the code four, the price three, the stock the rest.
    widths[0] = width * 9 / 20;
    widths[1] = width / 5;
    widths[2] = width * 3 / 20;
    // Taking the rest here absorbs the rounding of the divisions, so the four add up to the full
    // width: 333 gives 149, 66 and 49, and leaves 69.
    widths[3] = width - widths[0] - widths[1] - widths[2];
}

QSize ProductDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(theme::kTouchTarget * 8, rowHeight());
}

void ProductDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool rtl = option.direction == Qt::RightToLeft;
    painter->save();
    // With the direction set, drawText() swaps AlignLeft and AlignRight in a right-to-left row, so
    // the flags below mean the start and the end of a cell.
    painter->setLayoutDirection(option.direction);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool current = index.data(ProductModel::CurrentRole).toBool();
    painter->fillRect(row, theme::color(current ? QStringLiteral("accentSoft") : QStringLiteral("surface")));
    painter->setPen(theme::color(QStringLiteral("divider")));
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    const QRect inner = row.adjusted(theme::kSpace12, 0, -theme::kSpace12, 0);
    int widths[4];
    columnWidths(inner.width(), widths);
    // QRect::right() is the last pixel inside, hence the + 1 when mirrored. With inner from 12 to
    // 211 and widths 90, 40, 30 and 40, column 1 starts at 102, or at 211 - 90 - 40 + 1 = 82 from
    // right to left. The kSpace8 taken off the width keeps neighbours apart.
    auto cell = [&](int column) {
        int from = 0;
        for (int i = 0; i < column; ++i) from += widths[i];
        const int left = rtl ? inner.right() - from - widths[column] + 1 : inner.left() + from;
        return QRect(left, inner.top(), widths[column] - theme::kSpace8, inner.height());
    };
    QFont font = option.font;
    font.setPixelSize(theme::kBaseTextPx);

    // The picture, or its empty place.
    QRect nameCell = cell(0);
    const int side = pictureSize();
    const int top = nameCell.top() + (nameCell.height() - side) / 2;
    const QRect place(rtl ? nameCell.right() - side + 1 : nameCell.left(), top, side, side);
    const QString url = index.data(ProductModel::ThumbnailRole).toString();
    const QPixmap picture = url.isEmpty() ? QPixmap() : m_pictures.picture(url);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(place), theme::kSpace6, theme::kSpace6);
    if (!picture.isNull()) {
        // A save of its own, so that the rounded clip ends with the picture and does not cut the
        // texts.
        painter->save();
        painter->setClipPath(rounded);
        // Centring needs the size as drawn, not the stored pixels: 88 pixels at a device ratio of
        // 2 cover 44.
        const QSize shown = picture.deviceIndependentSize().toSize();
        painter->drawPixmap(place.center().x() - shown.width() / 2, place.center().y() - shown.height() / 2, picture);
        painter->restore();
    } else {
        painter->fillPath(rounded, theme::color(QStringLiteral("lineSoft")));
        // Asked for while painting, so a row that is never painted costs no download. The device
        // ratio goes along for sharp screens.
        if (!url.isEmpty() && m_online) m_pictures.fetch(url, painter->device()->devicePixelRatioF());
    }
    if (rtl) nameCell.setRight(place.left() - theme::kSpace10);
    else nameCell.setLeft(place.right() + theme::kSpace10);

    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(theme::color(QStringLiteral("ink")));
    // A title reads in its own direction, its ellipsis at its own end.
    painter->drawText(nameCell, Qt::AlignLeft | Qt::AlignVCenter,
                      bo::elidedInOwnDirection(index.data(ProductModel::TitleRole).toString(), painter->fontMetrics(),
                                               nameCell.width()));

    font.setWeight(QFont::Normal);
    // Set before the code is shortened, because fontMetrics() measures with the painter's current
    // font.
    painter->setFont(font);
    painter->setPen(theme::color(QStringLiteral("muted")));
    const QRect codeCell = cell(1);
    // Codes and amounts read left to right in every language.
    painter->drawText(codeCell, Qt::AlignLeft | Qt::AlignVCenter,
                      i18n::leftToRightRun(painter->fontMetrics().elidedText(
                          index.data(ProductModel::CodeRole).toString(), Qt::ElideRight, codeCell.width())));
    painter->setPen(theme::color(QStringLiteral("ink")));
    painter->drawText(cell(2), Qt::AlignRight | Qt::AlignVCenter,
                      i18n::leftToRightRun(index.data(ProductModel::PriceRole).toString()));

    const QRect stockCell = cell(3);
    const auto state = static_cast<products::StockState>(index.data(ProductModel::StockStateRole).toInt());
    // The pill hangs on the starting edge of its cell, and its tone comes from the function the
    // detail pane uses, so both show a state alike.
    bo::paintPill(painter, stockCell, rtl ? stockCell.right() : stockCell.left(), !rtl,
                  index.data(ProductModel::StockTextRole).toString(), stockTone(state));
    painter->restore();
}
