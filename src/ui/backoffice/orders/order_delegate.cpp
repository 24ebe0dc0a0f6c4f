/*
 * Paints the rows of the order list so that the consecutive rows of one order look like a single
 * card. The model says through its roles what kind a row is and whether it is the first or last of
 * its order. paint() draws this row's slice of the card from that and then the content for the
 * kind. All rows have the same height, and selection or hover changes nothing, since the option's
 * state is not read.
 */
#include "ui/backoffice/orders/order_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "backoffice/orders/order_rows.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/theme.h"

namespace {

using orders::OrderRowsModel;
using orders::RowKind;

// Maps the tone of a row to a text colour. Plain leaves the switch and gets the body colour, as
// would a number that matches no tone.
QColor noteColor(orders::Tone tone) {
    switch (tone) {
        case orders::Tone::Good: return bo::toneInk(bo::Tone::Ok);
        case orders::Tone::Warning: return bo::toneInk(bo::Tone::Warning);
        case orders::Tone::Muted: return theme::color(QStringLiteral("subtle"));
        case orders::Tone::Plain: break;
    }
    return theme::color(QStringLiteral("body"));
}

}  // namespace

int OrderDelegate::rowHeight() {
    return theme::kTouchTarget;
}

QSize OrderDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(theme::kSmallestWidth / 2, rowHeight());
}

void OrderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const auto kind = static_cast<RowKind>(index.data(OrderRowsModel::KindRole).toInt());
    const bool first = index.data(OrderRowsModel::FirstRole).toBool();
    const bool last = index.data(OrderRowsModel::LastRole).toBool();
    const bool rtl = option.direction == Qt::RightToLeft;

    // The view shares the painter between rows. The direction, pens, fonts, brush and render hint
    // set below are undone by the restore at the end, which every kind of row must reach.
    painter->save();
    painter->setLayoutDirection(option.direction);
    // The card: the rows of one order on one white surface, a gap below the last.
    QRect card = option.rect.adjusted(0, first ? theme::kSpace6 : 0, -theme::kSpace16, 0);
    // The side margin moves from right to left. If kSpace16 is 16, a row from 0 to 399 has its
    // card at 0 to 383, or at 16 to 399 for right-to-left.
    if (rtl) card.translate(theme::kSpace16, 0);
    if (last) card.setBottom(card.bottom() - theme::kSpace6);
    painter->fillRect(card, theme::color(QStringLiteral("surface")));
    painter->setPen(theme::color(QStringLiteral("lineSoft")));
    // Each row draws its two sides, and only the first and last add the top and bottom edge, so no
    // line runs between the rows of an order.
    painter->drawLine(card.topLeft(), card.bottomLeft());
    painter->drawLine(card.topRight(), card.bottomRight());
    if (first) painter->drawLine(card.topLeft(), card.topRight());
    if (last) painter->drawLine(card.bottomLeft(), card.bottomRight());

    const QRect inner = card.adjusted(theme::kSpace20, 0, -theme::kSpace20, 0);
    // Texts start on the left, which the painter's direction mirrors for Arabic.
    const Qt::Alignment start = Qt::AlignLeft | Qt::AlignVCenter;
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    font.setPixelSize(theme::kBaseTextPx);

    switch (kind) {
        case RowKind::Head: {
            const QString side = index.data(OrderRowsModel::SideRole).toString();
            const bool attention = static_cast<orders::Tone>(index.data(OrderRowsModel::ToneRole)
                                                                 .toInt()) == orders::Tone::Warning;
            // Painted before the texts because its width depends on its own text: the rectangle it
            // returns shows where the title and subtitle have to stop.
            const QRect pill = bo::paintPill(painter, inner, rtl ? inner.left() : inner.right(), rtl,
                                             side, attention ? bo::Tone::Warning : bo::Tone::Ok);
            QRect texts = inner;
            if (rtl) texts.setLeft(pill.right() + theme::kSpace12);
            else texts.setRight(pill.left() - theme::kSpace12);
            QFont titleFont = font;
            titleFont.setWeight(QFont::Bold);
            QFont subFont = font;
            subFont.setPixelSize(theme::kNotePx);
            const int titleHeight = QFontMetrics(titleFont).height();
            const int subHeight = QFontMetrics(subFont).height();
            // Centres the two lines as one block. In a height of 48 with lines of 20 and 16 the
            // block starts at 6, the subtitle at 26, and 6 stay free below.
            const int top = texts.top() + (texts.height() - titleHeight - subHeight) / 2;
            const QRect titleRect(texts.left(), top, texts.width(), titleHeight);
            const QRect subRect(texts.left(), top + titleHeight, texts.width(), subHeight);
            // The font is set before the text is shortened, as the painter's metrics measure with
            // its current font. The other kinds keep this order too.
            painter->setFont(titleFont);
            painter->setPen(theme::color(QStringLiteral("ink")));
            painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(text, Qt::ElideRight, titleRect.width()));
            painter->setFont(subFont);
            painter->setPen(theme::color(QStringLiteral("muted")));
            const QString sub = index.data(OrderRowsModel::SubRole).toString();
            painter->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(sub, Qt::ElideRight, subRect.width()));
            break;
        }
        case RowKind::Heading:
            font.setPixelSize(theme::kCaptionPx);
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(theme::color(QStringLiteral("quiet")));
            // Aligned to the bottom, which puts the heading closer to the rows it introduces than
            // to those above.
            painter->drawText(inner.adjusted(0, 0, 0, -theme::kSpace4), Qt::AlignLeft | Qt::AlignBottom, text);
            break;
        case RowKind::Line:
        case RowKind::Note: {
            const auto tone = static_cast<orders::Tone>(index.data(OrderRowsModel::ToneRole).toInt());
            // Lines and notes differ only in weight. Both take their colour from the tone and are
            // cut with an ellipsis at the card's inner edge.
            if (kind == RowKind::Note) font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(noteColor(tone));
            painter->drawText(inner, start,
                              painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
            break;
        }
        case RowKind::Button: {
            const bool enabled = index.data(OrderRowsModel::EnabledRole).toBool();
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            // The button grows with its label: a text 100 wide gets 100 plus kSpace20 on both
            // sides.
            const int width = painter->fontMetrics().horizontalAdvance(text) + 2 * theme::kSpace20;
            // In the last row of an order the card is shorter by the same kSpace6, so there the
            // button fills its height exactly. In a middle row the difference is split above and
            // below.
            const int height = theme::kTouchTarget - theme::kSpace6;
            const int top = inner.top() + (inner.height() - height) / 2;
            const QRect button = rtl ? QRect(inner.right() - width, top, width, height)
                                     : QRect(inner.left(), top, width, height);
            // Needed for the round corners, and turned on only after the straight card edges are
            // drawn.
            painter->setRenderHint(QPainter::Antialiasing);
            // Without a pen the shape is filled but gets no outline. The pen is set again below
            // for the label.
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme::color(enabled ? QStringLiteral("accent")
                                                   : QStringLiteral("lineSoft")));
            painter->drawRoundedRect(button, theme::kSpace10, theme::kSpace10);
            painter->setPen(theme::color(enabled ? QStringLiteral("onAccent")
                                                 : QStringLiteral("disabledInk")));
            painter->drawText(button, Qt::AlignCenter, text);
            break;
        }
    }
    painter->restore();
}
