#include "ui/backoffice/purchases/purchase_list.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include "backoffice/purchases/purchase_table.h"
#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/theme.h"

namespace purchases_ui {

namespace {

using purchases::PurchaseTable;

class Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool rtl = option.direction == Qt::RightToLeft;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        const bool current = index.data(PurchaseTable::CurrentRole).toBool();
        painter->fillRect(row, theme::color(current ? QStringLiteral("accentSoft") : QStringLiteral("surface")));
        painter->setPen(theme::color(QStringLiteral("divider")));
        painter->drawLine(row.bottomLeft(), row.bottomRight());
        const QRect box = row.adjusted(theme::kSpace12, 0, -theme::kSpace12, 0);
        const QString text = index.data().toString();
        const QString tone = index.data(PurchaseTable::ToneRole).toString();
        if (!tone.isEmpty()) {
            const int width = painter->fontMetrics().horizontalAdvance(text) + theme::kSpace20;
            const int start = rtl ? box.right() : box.left();
            bo::paintPill(painter, row, rtl ? start - width : start + width, rtl, text, bo::toneNamed(tone));
            painter->restore();
            return;
        }
        QFont font = option.font;
        font.setPixelSize(theme::kBaseTextPx);
        const bool amount = index.data(PurchaseTable::AmountRole).toBool();
        const bool first = index.column() == 0;
        font.setWeight(first || amount ? QFont::DemiBold : QFont::Normal);
        painter->setFont(font);
        painter->setPen(theme::color(first || amount ? QStringLiteral("ink") : QStringLiteral("muted")));
        const QString below = index.data(PurchaseTable::BelowRole).toString();
        const Qt::Alignment side = Qt::AlignAbsolute | (amount != rtl ? Qt::AlignRight : Qt::AlignLeft);
        if (below.isEmpty()) {
            const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width());
            painter->drawText(box, Qt::AlignVCenter | side, amount ? i18n::leftToRightRun(shown) : shown);
            painter->restore();
            return;
        }
        // Two lines: the text, and the small one under it.
        const QRect top(box.left(), box.top() + theme::kSpace4, box.width(), box.height() / 2 - theme::kSpace2);
        const QRect bottom(box.left(), top.bottom(), box.width(), box.height() / 2 - theme::kSpace4);
        painter->drawText(top, Qt::AlignBottom | side, painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
        QFont small = option.font;
        small.setPixelSize(theme::kNotePx - 1);
        painter->setFont(small);
        painter->setPen(theme::color(QStringLiteral("muted")));
        painter->drawText(bottom, Qt::AlignTop | side, painter->fontMetrics().elidedText(below, Qt::ElideRight, box.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QFont font = option.font;
        font.setPixelSize(theme::kBaseTextPx);
        font.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(font);
        int width = metrics.horizontalAdvance(index.data().toString());
        if (!index.data(PurchaseTable::ToneRole).toString().isEmpty()) width += theme::kSpace24;
        return QSize(width + theme::kSpace32, theme::kTouchTarget + theme::kSpace4);
    }
};

// Enter on the current row chooses it, as a click does.
class EnterFilter : public QObject {
public:
    EnterFilter(QTableView* table, std::function<void(const std::string&)> chosen)
        : QObject(table), m_table(table), m_chosen(std::move(chosen)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
                m_chosen(m_table->currentIndex().data(PurchaseTable::IdRole).toString().toStdString());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_table;
    std::function<void(const std::string&)> m_chosen;
};

}  // namespace

QTableView* makeList(const QString& objectName, purchases::PurchaseTable* model, QWidget* parent,
                     std::function<void(const std::string&)> chosen) {
    auto* table = new QTableView(parent);
    table->setObjectName(objectName);
    table->setModel(model);
    table->setItemDelegate(new Delegate(table));
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->verticalHeader()->hide();
    // Uniform rows: a long list lays out and scrolls without measuring each row.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(theme::kTouchTarget + theme::kSpace4);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    table->horizontalHeader()->setHighlightSections(false);
    table->setStyleSheet(theme::sheet(QStringLiteral(
        "QTableView { background: @surface; border: @hairline solid @lineSoft; border-radius: @radiusM;"
        " font-size: @fontBody; color: @ink; }"
        "QHeaderView::section { background: @raised; border: none; padding: @space6 @space12;"
        " font-size: @fontCaption; font-weight: 600; color: @muted; }")));
    auto fit = [table] {
        // The other columns fit their contents; the first takes what is left.
        QHeaderView* header = table->horizontalHeader();
        for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        if (header->count() > 0) header->setSectionResizeMode(0, QHeaderView::Stretch);
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, table, fit);
    fit();
    QObject::connect(table, &QTableView::clicked, table, [chosen](const QModelIndex& index) {
        chosen(index.data(PurchaseTable::IdRole).toString().toStdString());
    });
    table->installEventFilter(new EnterFilter(table, chosen));
    return table;
}

}  // namespace purchases_ui
