/*
 * Paints a conversation row by hand from the model's roles, at a fixed height. paint works from
 * the outside in: background, avatar, time, then the pills, whose measured widths go through
 * lineWidths to settle how much room the three text lines keep. That order matters, since the text
 * cannot be sized before the side is known. Right-to-left rows are mirrored by computing positions
 * from the opposite edge.
 */
#include "ui/backoffice/messages/conversation_delegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "backoffice/messages/conversation_model.h"
#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/theme.h"

using messages::ConversationModel;

int ConversationDelegate::rowHeight() {
    return theme::kTouchTarget + theme::kSpace28;
}

std::array<int, 3> ConversationDelegate::lineWidths(int texts, int timeWidth, int pillsWidth) {
    // A side of 0 costs nothing, not even the gap. In a column of 300, a time 40 wide leaves the
    // name 260 less kSpace10, while without pills the other two lines keep all 300. A side wider
    // than the column gives 0, not a negative width.
    const auto beside = [texts](int side) { return side > 0 ? std::max(0, texts - side - theme::kSpace10) : texts; };
    return {beside(timeWidth), beside(pillsWidth), beside(pillsWidth)};
}

QSize ConversationDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(theme::kTouchTarget * 6, rowHeight());
}

void ConversationDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const bool rtl = option.direction == Qt::RightToLeft;
    // Comes from the model, not from option.state, because the list runs without a selection.
    const bool current = index.data(ConversationModel::CurrentRole).toBool();
    painter->save();
    // Qt mirrors AlignLeft by the painter's direction, so the text lines below start at the right
    // edge in a right-to-left row.
    painter->setLayoutDirection(option.direction);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    painter->fillRect(row, theme::color(current ? QStringLiteral("accentSoft") : QStringLiteral("surface")));
    painter->setPen(theme::color(QStringLiteral("divider")));
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    // The avatar.
    const int side = theme::kTouchTarget - theme::kSpace8;
    const int margin = theme::kSpace12;
    const QRect avatar(rtl ? row.right() - margin - side : row.left() + margin,
                       row.top() + (row.height() - side) / 2, side, side);
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme::color(QStringLiteral("initialsBg")));
    painter->drawEllipse(avatar);
    QFont font = option.font;
    font.setPixelSize(theme::kBaseTextPx);
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(theme::color(QStringLiteral("initials")));
    painter->drawText(avatar, Qt::AlignCenter, index.data(ConversationModel::LetterRole).toString());

    // The side: time, unread count, Quelvo pill.
    QRect texts = row.adjusted(margin + side + theme::kSpace12, theme::kSpace6, -margin, -theme::kSpace6);
    if (rtl) texts = row.adjusted(margin, theme::kSpace6, -(margin + side + theme::kSpace12), -theme::kSpace6);
    font.setPixelSize(theme::kNotePx);
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    const QString time = index.data(ConversationModel::TimeRole).toString();
    // Measured after the note font is set, as fontMetrics follows the painter's current font.
    const int timeWidth = painter->fontMetrics().horizontalAdvance(time);
    const int third = texts.height() / 3;
    const QRect timeRect(rtl ? texts.left() : texts.right() - timeWidth, texts.top(), timeWidth, third);
    painter->setPen(theme::color(QStringLiteral("subtle")));
    painter->drawText(timeRect, Qt::AlignCenter, time);
    const long long unread = index.data(ConversationModel::UnreadRole).toLongLong();
    const int sideEnd = rtl ? texts.left() : texts.right();
    // The pills sit at the end of the subject and preview lines, under the time.
    int pillsWidth = 0;
    const QRect lower(texts.left(), texts.top() + third, texts.width(), 2 * third);
    if (unread > 0) {
        const QRect badge = bo::paintPill(painter, lower, sideEnd, rtl, QString::number(unread), bo::Tone::Error);
        pillsWidth = badge.width();
    }
    if (index.data(ConversationModel::QuelvoRole).toBool()) {
        // The second pill starts beyond the badge: with the side end at 400 and a badge 20 wide,
        // it ends at 380 less kSpace6. Without unread messages it takes the badge's place at the
        // side end.
        const int end = unread > 0 ? (rtl ? sideEnd + pillsWidth + theme::kSpace6 : sideEnd - pillsWidth - theme::kSpace6) : sideEnd;
        const QRect pill = bo::paintPill(painter, lower, end, rtl, QStringLiteral("Quelvo"), bo::Tone::Info);
        // Replaces the badge's width with the whole distance from the side end to the far edge of
        // this pill, so both pills and the gap between them are kept free of text.
        pillsWidth = std::abs((rtl ? pill.right() : pill.left()) - sideEnd);
    }

    // Name, subject, preview.
    const QString lines[] = {index.data(ConversationModel::NameRole).toString(),
                             index.data(ConversationModel::SubjectRole).toString(),
                             index.data(ConversationModel::PreviewRole).toString()};
    const char* colours[] = {"ink", "accentStrong", "muted"};
    const std::array<int, 3> widths = lineWidths(texts.width(), timeWidth, pillsWidth);
    for (int i = 0; i < 3; ++i) {
        font.setPixelSize(i == 0 ? theme::kBaseTextPx : theme::kNotePx);
        font.setWeight(i == 0 ? (unread > 0 ? QFont::Bold : QFont::DemiBold) : QFont::Normal);
        // Has to come before the text is shortened below: measured in another size or weight, a
        // line would be cut too early or run past its width.
        painter->setFont(font);
        painter->setPen(theme::color(QLatin1String(colours[i])));
        const int width = widths[static_cast<std::size_t>(i)];
        const QRect line(rtl ? texts.right() - width + 1 : texts.left(), texts.top() + i * third, width, third);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, bo::elidedInOwnDirection(lines[i], painter->fontMetrics(), line.width()));
    }
    // Undoes the font, pen, brush and direction set above, since the view goes on using the same
    // painter for other rows.
    painter->restore();
}
