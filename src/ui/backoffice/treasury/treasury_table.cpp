/*
 * Builds a table whose cells are painted by one delegate, told through Columns which column plays
 * which part. makeTable installs the delegate and the column widths; after that the view calls
 * paint for each visible cell and sizeHint when it fits columns to their contents. The delegate
 * reads text, detail, tone and sign from the model through the display role and the custom roles,
 * so a model must answer under those same role numbers.
 */
#include "ui/backoffice/treasury/treasury_table.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/backoffice/view_parts.h"
#include "ui/kit/theme.h"

namespace treasury_ui {

namespace {

// The roles both treasury models give: the small detail, the pill's tone
// name and a negative amount.
constexpr int kDetailRole = Qt::UserRole + 1;
constexpr int kToneRole = Qt::UserRole + 2;
constexpr int kNegativeRole = Qt::UserRole + 3;

// Chooses the drawing by column index. A column not named in Columns gets plain ink text at the
// side where reading starts, and a muted value of -1 matches no column.
class Delegate : public QStyledItemDelegate {
public:
    Delegate(Columns columns, QObject* parent) : QStyledItemDelegate(parent), m_columns(columns) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int column = index.column();
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect box = option.rect.adjusted(theme::kSpace12, 0, -theme::kSpace12, 0);
        // The painter is shared with the cells drawn next, so each way out of this method has to
        // restore it.
        painter->save();
        if (column == m_columns.pill) {
            // The pill at the cell's start side: its far edge given from the other end.
            bo::paintPill(painter, option.rect, rtl ? box.right() : box.left(), !rtl,
                          index.data().toString(), bo::toneNamed(index.data(kToneRole).toString()));
            painter->restore();
            return;
        }
        QFont font = option.font;
        if (column == m_columns.conceptColumn) {
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(theme::color(QStringLiteral("ink")));
            const QString conceptText = index.data().toString();
            const QString detail = index.data(kDetailRole).toString();
            // The side is already chosen from the view's direction; AlignAbsolute stops Qt from
            // mirroring it a second time in a right-to-left layout.
            const Qt::Alignment align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
            const QFontMetrics bold(font);
            // The detail gets what the concept leaves: in a box 200 px wide, a concept of 120
            // leaves 80. A concept that fills the box leaves no detail at all.
            const int used = std::min(box.width(), bold.horizontalAdvance(conceptText));
            painter->drawText(box, align, bold.elidedText(conceptText, Qt::ElideRight, box.width()));
            if (!detail.isEmpty() && used < box.width()) {
                QFont small = option.font;
                small.setPixelSize(theme::kNotePx);
                painter->setFont(small);
                painter->setPen(theme::color(QStringLiteral("muted")));
                // Right to left, the concept occupies the right end, so the used width is taken
                // off there.
                const QRect rest = rtl ? box.adjusted(0, 0, -used, 0) : box.adjusted(used, 0, 0, 0);
                painter->drawText(rest, align,
                                  QFontMetrics(small).elidedText(QStringLiteral(" · ") + detail, Qt::ElideRight, rest.width()));
            }
            painter->restore();
            return;
        }
        painter->setFont(font);
        QColor ink = theme::color(QStringLiteral("ink"));
        if (column == m_columns.amount) {
            ink = bo::toneInk(index.data(kNegativeRole).toBool() ? bo::Tone::Error : bo::Tone::Ok);
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
        } else if (column == m_columns.muted) {
            ink = theme::color(QStringLiteral("muted"));
        }
        painter->setPen(ink);
        // Amounts and dates read left to right; they sit at the row's start side.
        const Qt::Alignment align = Qt::AlignVCenter | Qt::AlignAbsolute |
                                    (column == m_columns.amount || column == m_columns.muted
                                         ? (rtl ? Qt::AlignLeft : Qt::AlignRight)
                                         : (rtl ? Qt::AlignRight : Qt::AlignLeft));
        // Keeps signs and digits in order whatever the view's direction; the alignment is absolute
        // and does not move with it.
        painter->setLayoutDirection(Qt::LeftToRight);
        painter->drawText(box, align, index.data().toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The pill and the concept need more room than the plain text measured by the base class.
        // The width added to all columns below makes up for the side insets used in paint.
        if (index.column() == m_columns.pill) size.setWidth(size.width() + theme::kSpace24);
        if (index.column() == m_columns.conceptColumn) size.setWidth(size.width() + theme::kSpace48 * 3);
        return QSize(size.width() + theme::kSpace24, theme::kTouchTarget);
    }

private:
    Columns m_columns;
};

}  // namespace

QTableView* makeTable(const QString& objectName, QAbstractItemModel* model, Columns columns, QWidget* parent) {
    QTableView* table = bo::makeTable(objectName, model, theme::kTouchTarget, bo::TableFrame::Own, parent);
    // setItemDelegate does not take ownership, so the table is made the delegate's parent in order
    // to delete it.
    table->setItemDelegate(new Delegate(columns, table));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This must follow the call for the whole header, which would otherwise overwrite the concept
    // column's stretching.
    table->horizontalHeader()->setSectionResizeMode(columns.conceptColumn, QHeaderView::Stretch);
    return table;
}

}  // namespace treasury_ui
