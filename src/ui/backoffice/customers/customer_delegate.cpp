/*
 * Paints a customer as a row of four columns, mirrored when the view runs right to left. The texts
 * and flags come from the model's roles, and the height is the same for every row. The first cell
 * is shared out in steps: the inactive pill takes its end, the name what it needs of the rest, and
 * the code what remains.
 */
#include "ui/backoffice/customers/customer_delegate.h"

#include <QPainter>

#include "backoffice/customers/customer_model.h"
#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/theme.h"

using customers::CustomerModel;

int CustomerDelegate::rowHeight() {
    return theme::kTouchTarget;
}

QSize CustomerDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(theme::kTouchTarget * 8, rowHeight());
}

void CustomerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool rtl = option.direction == Qt::RightToLeft;
    // The view goes on using this painter for other items, so the font, pen and direction set here
    // must be undone by the restore() at the end.
    painter->save();
    // With this set, Qt::AlignLeft in drawText() means the leading side, so the same flag puts
    // text at the right in a right-to-left row.
    painter->setLayoutDirection(option.direction);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    // The highlight follows the model's own role; the view's selection state in the option is not
    // looked at.
    const bool current = index.data(CustomerModel::CurrentRole).toBool();
    painter->fillRect(row, theme::color(current ? QStringLiteral("accentSoft") : QStringLiteral("surface")));
    painter->setPen(theme::color(QStringLiteral("divider")));
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    // Columns: the name takes two fifths, the others a fifth each.
    const QRect inner = row.adjusted(theme::kSpace12, 0, -theme::kSpace12, 0);
    const int fifth = inner.width() / 5;
    // The last column takes what the integer division leaves over: an inner width of 503 gives
    // 200, 100, 100 and 103.
    const int widths[] = {2 * fifth, fifth, fifth, inner.width() - 4 * fifth};
    // Right to left, columns are counted from the right edge. QRect::right() is the last pixel
    // inside, hence the + 1: with an inner left of 0 and a width of 500, right() is 499 and the
    // first column starts at 300.
    auto cell = [&](int column) {
        int from = 0;
        for (int i = 0; i < column; ++i) from += widths[i];
        const int left = rtl ? inner.right() - from - widths[column] + 1 : inner.left() + from;
        return QRect(left, inner.top(), widths[column] - theme::kSpace8, inner.height());
    };
    QFont font = option.font;
    font.setPixelSize(theme::kBaseTextPx);

    // The name, the code and the inactive pill.
    QRect nameCell = cell(0);
    // Painted before the name, because the pill's width decides how much room the name has before
    // it is elided.
    if (index.data(CustomerModel::InactiveRole).toBool()) {
        const int end = rtl ? nameCell.left() : nameCell.right();
        const QRect pill = bo::paintPill(painter, nameCell, end, rtl, i18n::t("cus.inactive"), bo::Tone::Grey);
        if (rtl) nameCell.setLeft(pill.right() + theme::kSpace8);
        else nameCell.setRight(pill.left() - theme::kSpace8);
    }
    const QString name = index.data(CustomerModel::NameRole).toString();
    const QString code = index.data(CustomerModel::CodeRole).toString();
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(theme::color(QStringLiteral("ink")));
    // A name reads in its own direction, its ellipsis at its own end.
    const QString shownName = bo::elidedInOwnDirection(name, painter->fontMetrics(), nameCell.width());
    painter->drawText(nameCell, Qt::AlignLeft | Qt::AlignVCenter, shownName);
    if (!code.isEmpty()) {
        // Must be measured while the painter still has the bold font; after the change to normal
        // weight the result would be too small and the code would run into the name.
        const int used = painter->fontMetrics().horizontalAdvance(shownName);
        QRect rest = nameCell;
        if (rtl) rest.setRight(nameCell.right() - used);
        else rest.setLeft(nameCell.left() + used);
        font.setWeight(QFont::Normal);
        painter->setFont(font);
        painter->setPen(theme::color(QStringLiteral("muted")));
        // The separator beside the name, the code left to right after it.
        const QString separator = QStringLiteral(" · ");
        const int room = rest.width() - painter->fontMetrics().horizontalAdvance(separator);
        // When the name fills its cell, the code is left out together with its separator.
        if (room > 0) {
            const QString shownCode = painter->fontMetrics().elidedText(code, Qt::ElideRight, room);
            painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter, separator + i18n::leftToRightRun(shownCode));
        }
    }

    font.setWeight(QFont::Normal);
    painter->setFont(font);
    painter->setPen(theme::color(QStringLiteral("muted")));
    const int roles[] = {CustomerModel::TaxIdRole, CustomerModel::ContactRole, CustomerModel::CityRole};
    for (int i = 0; i < 3; ++i) {
        const QRect box = cell(i + 1);
        // Tax IDs, phones and addresses read left to right in every language.
        const QString text = painter->fontMetrics().elidedText(index.data(roles[i]).toString(), Qt::ElideRight, box.width());
        // The text was elided first, so the ellipsis falls inside the left-to-right run. The index
        // picks out the tax ID and the contact; the town keeps its own direction.
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, i < 2 ? i18n::leftToRightRun(text) : text);
    }
    painter->restore();
}
