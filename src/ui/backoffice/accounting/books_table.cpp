/*
 * Makes the table shared by the lists of the books and draws its cells. The model describes each
 * cell through roles, and the delegate turns them into a pill, a text with a detail below it, or a
 * plain text with its colour and alignment. A click and the Enter key both end in the caller's
 * function with the key of the row. When the model is reset, the key of the current row is noted
 * before and looked up after, so the selection outlives a new reading.
 */
#include "ui/backoffice/accounting/books_table.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <memory>

#include "backoffice/accounting/table_model.h"
#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/theme.h"

namespace {

using accounting::TableModel;

// Tones come from the model as words; one that is not listed here, such as a new word, is drawn
// grey.
bo::Tone toneOf(const QString& tone) {
    if (tone == QLatin1String("warning")) return bo::Tone::Warning;
    if (tone == QLatin1String("info")) return bo::Tone::Info;
    if (tone == QLatin1String("ok")) return bo::Tone::Ok;
    return bo::Tone::Grey;
}

class BooksDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Picks one of three ways to draw. A pill comes first, so a cell with both a pill and a detail
    // shows only the pill. Pills are painted without initStyleOption(), so the dimmed and negative
    // colours do not reach them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString pill = index.data(TableModel::PillRole).toString();
        const QString detail = index.data(TableModel::DetailRole).toString();
        if (pill.isEmpty() && !detail.isEmpty()) {
            paintTwoLines(painter, option, index, detail);
            return;
        }
        if (pill.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool rtl = option.direction == Qt::RightToLeft;
        const QString text = index.data().toString();
        const int width = option.fontMetrics.horizontalAdvance(text) + theme::kSpace20;
        // The pill begins kSpace8 inside the leading edge, which is the right one in a
        // right-to-left layout. paintPill() gets the opposite end: start plus width from left to
        // right, start minus width the other way.
        const int start = rtl ? option.rect.right() - theme::kSpace8 : option.rect.left() + theme::kSpace8;
        bo::paintPill(painter, option.rect, rtl ? start - width : start + width, rtl, text, toneOf(pill));
    }

    // Used when columns are fitted to their contents. The base size knows only the main text, so
    // the room for the pill, the gap and the detail is added here.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!index.data(TableModel::PillRole).toString().isEmpty()) size.rwidth() += theme::kSpace32;
        // Amounts side by side need a gap between them.
        if (index.data(TableModel::AmountRole).toBool()) size.rwidth() += theme::kSpace16;
        const QString detail = index.data(TableModel::DetailRole).toString();
        if (!detail.isEmpty()) {
            QFont small = option.font;
            small.setPixelSize(theme::kCaptionPx);
            // Text and detail lie one above the other, so the wider of the two counts and not
            // their sum. The detail is measured in the caption font it is painted with.
            size.setWidth(std::max(size.width(), QFontMetrics(small).horizontalAdvance(detail) + theme::kSpace20));
        }
        return size;
    }

protected:
    // The base class calls this for both painting and measuring, so what is changed here holds for
    // plain cells in either case; paintTwoLines() calls it by hand.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(TableModel::DimRole).toBool()) option->palette.setColor(QPalette::Text, theme::color(QStringLiteral("muted")));
        // Comes after the dimming so that it wins: a negative amount in a dimmed row is still
        // drawn in the error colour.
        if (index.data(TableModel::NegativeRole).toBool())
            option->palette.setColor(QPalette::Text, bo::toneInk(bo::Tone::Error));
        if (index.data(TableModel::AmountRole).toBool()) {
            option->displayAlignment = Qt::AlignVCenter | Qt::AlignTrailing;
            option->text = i18n::leftToRightRun(option->text);
        }
    }

private:
    // The text on the upper half of the row, its detail below in the quiet
    // colour and the caption size; the item's background and selection as
    // the style draws them.
    void paintTwoLines(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       const QString& detail) const {
        // paint() passes the option without the cell's own text and colours, and as const, so a
        // copy is filled in.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString main = opt.text;
        // With the text emptied the style draws only the background and the selection. Left in,
        // the main text would also appear centred behind the two lines.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                              .adjusted(theme::kSpace4, theme::kSpace2, -theme::kSpace4, -theme::kSpace2);
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, Qt::AlignLeading) | Qt::AlignVCenter;
        const QRect top(box.left(), box.top(), box.width(), box.height() / 2);
        // The lower half takes the odd pixel: a box 29 high gives 14 above and 15 below, with no
        // gap and no overlap.
        const QRect bottom(box.left(), box.top() + box.height() / 2, box.width(), box.height() - box.height() / 2);
        // The same painter goes on to the next cells, so the font, the pen and the direction are
        // put back at the end.
        painter->save();
        painter->setLayoutDirection(opt.direction);
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(QPalette::Text));
        painter->drawText(top, static_cast<int>(align), opt.fontMetrics.elidedText(main, Qt::ElideRight, top.width()));
        QFont small = opt.font;
        small.setPixelSize(theme::kCaptionPx);
        painter->setFont(small);
        painter->setPen(theme::color(QStringLiteral("muted")));
        painter->drawText(bottom, static_cast<int>(align), QFontMetrics(small).elidedText(detail, Qt::ElideRight, bottom.width()));
        painter->restore();
    }
};

// Enter on the current row chooses it, as a click does.
class EnterFilter : public QObject {
public:
    // The table is the parent, so the filter lives exactly as long as the table it points to.
    EnterFilter(QTableView* table, std::function<void(const QString&)> chosen)
        : QObject(table), m_table(table), m_chosen(std::move(chosen)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return and the keypad's Enter count alike. Without a current row the key goes on to
            // the table as usual.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
                m_chosen(m_table->currentIndex().data(TableModel::KeyRole).toString());
                // Reports the key as handled, so that the table does not act on it a second time.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_table;
    std::function<void(const QString&)> m_chosen;
};

}  // namespace

namespace bo {

// The table belongs to `parent`. `chosen` gets an empty string for a row without a key, so the
// caller has to check for it. A `stretch` outside the columns, such as -1, leaves none to stretch.
QTableView* makeBooksTable(const QString& name, accounting::TableModel* model, QWidget* parent,
                           std::function<void(const QString&)> chosen, int stretch) {
    auto* table = new QTableView(parent);
    table->setObjectName(name);
    table->setModel(model);
    // A view does not own its delegate, so the table is given as its parent.
    table->setItemDelegate(new BooksDelegate(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // A finger drags the list smoothly, not a row at a time.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Uniform rows: a long list lays out and scrolls without measuring each row.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One height serves all rows, so it also has to hold the two lines of a cell with a detail.
    table->verticalHeader()->setDefaultSectionSize(theme::kTouchTarget - theme::kSpace8);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Columns are fitted to the rows in view and the next 200, not to a
    // whole long ledger: measuring each of its rows would delay its showing.
    table->horizontalHeader()->setResizeContentsPrecision(200);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setStyleSheet(theme::sheet(QStringLiteral(
        "QTableView { background: @surface; border: none; font-size: @fontBody; color: @ink;"
        " selection-background-color: @raised; selection-color: @ink; }"
        "QHeaderView::section { background: @raised; border: none; padding: @space6 @space12;"
        " font-size: @fontCaption; font-weight: 600; color: @muted; }")));
    // Columns fit their contents once per new list, and again when their
    // titles change (another language's may be longer); the text column
    // `stretch` takes what is left.
    const auto fit = [table, stretch] {
        QHeaderView* header = table->horizontalHeader();
        header->resizeSections(QHeaderView::ResizeToContents);
        // The count is checked each time because the model may still have no columns when it is
        // first reset.
        if (stretch >= 0 && stretch < header->count()) header->setSectionResizeMode(stretch, QHeaderView::Stretch);
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, table, fit);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, table, fit);
    // A list read again keeps the row that was chosen when it is still there.
    auto chosenKey = std::make_shared<QString>();
    // The key has to be read before the reset, which makes the current index invalid. Both
    // functions share the string, and it is emptied when no row is current, so an old choice does
    // not come back.
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, table, [table, chosenKey] {
        const QModelIndex current = table->currentIndex();
        *chosenKey = current.isValid() ? current.data(TableModel::KeyRole).toString() : QString();
    });
    // The row is found by its key because its number may have changed. The first match is taken;
    // without one nothing is selected. Selecting here does not call `chosen`, which follows only
    // clicks and Enter, so a new list does not set off another choice.
    QObject::connect(model, &QAbstractItemModel::modelReset, table, [table, model, chosenKey] {
        if (chosenKey->isEmpty()) return;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex at = model->index(r, 0);
            if (at.data(TableModel::KeyRole).toString() != *chosenKey) continue;
            table->setCurrentIndex(at);
            table->selectRow(r);
            break;
        }
    });
    QObject::connect(table, &QTableView::clicked, table,
                     [chosen](const QModelIndex& index) { chosen(index.data(TableModel::KeyRole).toString()); });
    table->installEventFilter(new EnterFilter(table, chosen));
    return table;
}

}  // namespace bo
