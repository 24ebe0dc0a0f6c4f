#include "ui/backoffice/documents/document_delegate.h"

#include <QPainter>

#include "backoffice/documents/document_model.h"
#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/theme.h"

using documents::DocumentModel;

QString DocumentDelegate::drawnText(Column column, const QString& text) {
    switch (column) {
        case Column::Number:
        case Column::Amount: return i18n::leftToRightRun(text);
        case Column::Customer: return i18n::ownDirectionRun(text);
        case Column::Date:
        case Column::Kind: break;
    }
    return text;
}

QSize DocumentDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(theme::kTouchTarget * 8, theme::kTouchTarget);
}

void DocumentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool rtl = option.direction == Qt::RightToLeft;
    painter->save();
    painter->setLayoutDirection(option.direction);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool current = index.data(DocumentModel::CurrentRole).toBool();
    painter->fillRect(row, theme::color(current ? QStringLiteral("accentSoft") : QStringLiteral("surface")));
    painter->setPen(theme::color(QStringLiteral("divider")));
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    QRect inner = row.adjusted(theme::kSpace12, 0, -theme::kSpace12, 0);
    QFont font = option.font;
    font.setPixelSize(theme::kBaseTextPx);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    // The amount at the end, then the state pill before it.
    const QString amount = drawnText(Column::Amount, index.data(DocumentModel::AmountRole).toString());
    const int amountWidth = painter->fontMetrics().horizontalAdvance(amount);
    const QRect amountRect(rtl ? inner.left() : inner.right() - amountWidth, inner.top(), amountWidth, inner.height());
    painter->setPen(theme::color(QStringLiteral("ink")));
    painter->drawText(amountRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight), amount);
    const int pillEnd = rtl ? inner.left() + amountWidth + theme::kSpace14 : inner.right() - amountWidth - theme::kSpace14;
    const bool draft = index.data(DocumentModel::DraftRole).toBool();
    const QRect pill = bo::paintPill(painter, inner, pillEnd, rtl, index.data(DocumentModel::StateRole).toString(),
                                     draft ? bo::Tone::Grey : bo::Tone::Ok);
    if (rtl) inner.setLeft(pill.right() + theme::kSpace14);
    else inner.setRight(pill.left() - theme::kSpace14);

    // Number, date, customer and kind in proportional columns.
    const QString texts[] = {index.data(DocumentModel::NumberRole).toString(), index.data(DocumentModel::DateRole).toString(),
                             index.data(DocumentModel::CustomerRole).toString(), index.data(DocumentModel::KindRole).toString()};
    const Column columns[] = {Column::Number, Column::Date, Column::Customer, Column::Kind};
    const int shares[] = {3, 2, 4, m_showKind ? 2 : 0};
    const int total = shares[0] + shares[1] + shares[2] + shares[3];
    int from = 0;
    for (int i = 0; i < 4; ++i) {
        if (shares[i] == 0) continue;
        const int width = inner.width() * shares[i] / total;
        const QRect cell(rtl ? inner.right() - from - width + 1 : inner.left() + from, inner.top(), width - theme::kSpace8, inner.height());
        from += width;
        font.setWeight(i == 0 ? QFont::Bold : QFont::Normal);
        painter->setFont(font);
        painter->setPen(theme::color(i == 0 ? QStringLiteral("ink") : QStringLiteral("muted")));
        const QString shown = painter->fontMetrics().elidedText(texts[i], Qt::ElideRight, cell.width());
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, drawnText(columns[i], shown));
    }
    painter->restore();
}
