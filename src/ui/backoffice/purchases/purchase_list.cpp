/*
 * Makes the table that lists purchases and sends the id of a chosen row to a callback, from a
 * click or from Enter. The model supplies text and roles, the delegate paints the cells from them,
 * and an event filter on the viewport shares out the column widths using the delegate's size
 * hints. The highlighted row is not a Qt selection: selection is switched off, and the model's
 * CurrentRole decides which row is tinted. Row height is fixed, so the delegate's hint and the
 * table's default section size have to agree.
 */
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

// Paints the whole cell without calling the base class, so the style's own selection, hover and
// focus marks do not appear.
class Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell takes one of three forms: a pill if it has a tone, one centred line, or two lines if
    // it has a text below. The painter is shared with the other cells, so each way out must
    // restore what was saved.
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
            // Passes the pill's far edge, counted from the side where reading starts. With a box
            // from 12 to 200 and a width of 80, that is 92 left to right and 120 right to left.
            bo::paintPill(painter, row, rtl ? start - width : start + width, rtl, text, bo::toneNamed(tone));
            painter->restore();
            return;
        }
        QFont font = option.font;
        font.setPixelSize(theme::kBaseTextPx);
        const bool amount = index.data(PurchaseTable::AmountRole).toBool();
        const bool first = index.column() == 0;
        font.setWeight(first || amount ? QFont::DemiBold : QFont::Normal);
        // Set before any text is cut, because the painter's metrics measure with its current font.
        painter->setFont(font);
        painter->setPen(theme::color(first || amount ? QStringLiteral("ink") : QStringLiteral("muted")));
        // A name in Latin letters inside a right-to-left row keeps its own
        // order ("S.L." stays at its end): each cell is an isolated run.
        auto run = [rtl, amount](const QString& t) {
            // Amounts keep their left-to-right order in either direction of the interface.
            if (amount) return i18n::leftToRightRun(t);
            // U+2068 opens an isolated run that takes its direction from its first strong letter,
            // and U+2069 closes it. Both are added after the text is cut, so the closing mark is
            // never lost with the end of a long name.
            return rtl ? QChar(0x2068) + t + QChar(0x2069) : t;
        };
        const QString below = index.data(PurchaseTable::BelowRole).toString();
        // Amounts go to the end of the cell and other texts to its start: right and left in a
        // left-to-right row, the reverse in a right-to-left one. AlignAbsolute stops Qt from
        // mirroring the side a second time.
        const Qt::Alignment side = Qt::AlignAbsolute | (amount != rtl ? Qt::AlignRight : Qt::AlignLeft);
        if (below.isEmpty()) {
            const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width());
            painter->drawText(box, Qt::AlignVCenter | side, run(shown));
            painter->restore();
            return;
        }
        // Two lines: the text, and the small one under it.
        const QRect top(box.left(), box.top() + theme::kSpace4, box.width(), box.height() / 2 - theme::kSpace2);
        // The upper line sits at the bottom of its half and the small one at the top of this half,
        // so the two meet around the middle of the row.
        const QRect bottom(box.left(), top.bottom(), box.width(), box.height() / 2 - theme::kSpace4);
        // Measured and drawn before the small font is set; the lower text is cut with the small
        // font's metrics in its turn.
        painter->drawText(top, Qt::AlignBottom | side, run(painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width())));
        QFont small = option.font;
        small.setPixelSize(theme::kNotePx - 1);
        painter->setFont(small);
        painter->setPen(theme::color(QStringLiteral("muted")));
        painter->drawText(bottom, Qt::AlignTop | side, run(painter->fontMetrics().elidedText(below, Qt::ElideRight, box.width())));
        painter->restore();
    }

    // ColumnFitter gets its widths from here through sizeHintForColumn(). The text is measured in
    // the heavier weight, so cells painted in the normal one fit too. The wider of the two lines
    // counts: 100 above and 120 below give 120 plus the padding.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QFont font = option.font;
        font.setPixelSize(theme::kBaseTextPx);
        font.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(font);
        int width = metrics.horizontalAdvance(index.data().toString());
        QFont small = option.font;
        small.setPixelSize(theme::kNotePx - 1);
        width = std::max(width, QFontMetrics(small).horizontalAdvance(index.data(PurchaseTable::BelowRole).toString()));
        if (!index.data(PurchaseTable::ToneRole).toString().isEmpty()) width += theme::kSpace24;
        // The added width makes room for the margins paint() takes off at both ends. The height
        // must stay equal to the default section size set in makeList().
        return QSize(width + theme::kSpace32, theme::kTouchTarget + theme::kSpace4);
    }
};

// Enter on the current row chooses it, as a click does.
class EnterFilter : public QObject {
public:
    // The table becomes the parent, so the filter lives as long as the table it points to.
    EnterFilter(QTableView* table, std::function<void(const std::string&)> chosen)
        : QObject(table), m_table(table), m_chosen(std::move(chosen)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return and the keypad's Enter are different keys in Qt. Without a current row the
            // key goes on to the table as usual.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
                m_chosen(m_table->currentIndex().data(PurchaseTable::IdRole).toString().toStdString());
                // Stops the event here, so the table does not handle the same key again.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_table;
    std::function<void(const std::string&)> m_chosen;
};

// Shares the table's width among its columns whenever the table or its rows
// change: each column as wide as its contents (at most a third of the
// table), the stretching one the rest, dropping columns that do not fit.
class ColumnFitter : public QObject {
public:
    // Connects to the model the table has at this moment, so setModel() must have been called
    // before.
    ColumnFitter(QTableView* table, std::function<ColumnPlan()> plan)
        : QObject(table), m_table(table), m_plan(std::move(plan)) {
        QAbstractItemModel* model = table->model();
        // Queued, so that the view and its header have dealt with the change before the columns
        // are measured.
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::fit, Qt::QueuedConnection);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::fit, Qt::QueuedConnection);
    }

    void fit() {
        QHeaderView* header = m_table->horizontalHeader();
        const int columns = header->count();
        if (columns == 0) return;
        // Asked anew at each fit, so the plan may differ from one call to the next.
        const ColumnPlan plan = m_plan();
        const int available = m_table->viewport()->width();
        std::vector<int> widths(static_cast<size_t>(columns), 0);
        for (int c = 0; c < columns; ++c) {
            // Fixed sections cannot be dragged by the person and keep the sizes given below.
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            // In a viewport 900 wide, contents of 400 are held to 300 and contents of 120 keep
            // their 120; the lower bound stops the limit from shrinking away in a narrow table.
            // The cast is needed because QTableView makes sizeHintForColumn() protected, while its
            // base class has it public.
            widths[static_cast<size_t>(c)] =
                std::min(std::max(header->sectionSizeHint(c), static_cast<QAbstractItemView*>(m_table)->sizeHintForColumn(c)), std::max(available / 3, theme::kSpace48));
        }
        std::vector<bool> hidden(static_cast<size_t>(columns), false);
        // Reads hidden by reference, so the sum is right again after each dropped column.
        auto used = [&] {
            int sum = 0;
            for (int c = 0; c < columns; ++c)
                if (c != plan.stretch && !hidden[static_cast<size_t>(c)]) sum += widths[static_cast<size_t>(c)];
            return sum;
        };
        // The stretching column keeps at least a quarter of the width.
        for (int c : plan.dropFirst) {
            // With 800 available the others may use 600. Columns of 300, 250 and 150 need 700, so
            // dropping the one of 150 leaves 550 and the loop ends. The order in dropFirst decides
            // who goes first.
            if (used() + available / 4 <= available) break;
            if (c >= 0 && c < columns && c != plan.stretch) hidden[static_cast<size_t>(c)] = true;
        }
        for (int c = 0; c < columns; ++c) {
            // Set for shown columns as well, which brings back a column dropped earlier once there
            // is room.
            m_table->setColumnHidden(c, hidden[static_cast<size_t>(c)]);
            if (c != plan.stretch && !hidden[static_cast<size_t>(c)]) header->resizeSection(c, widths[static_cast<size_t>(c)]);
        }
        // Takes what the others leave, 250 in a table of 800 with 550 used, but not less than the
        // minimum. A stretch index outside the columns means that none takes the rest.
        if (plan.stretch >= 0 && plan.stretch < columns)
            header->resizeSection(plan.stretch, std::max(theme::kSpace48, available - used()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The viewport is the object watched, and its first resize also gives the columns their
        // first widths. The event is passed on afterwards.
        if (event->type() == QEvent::Resize) fit();
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_table;
    std::function<ColumnPlan()> m_plan;
};

}  // namespace

// The parent owns the table, and the table owns the delegate and both filters. The model is not
// taken over by setModel(), so it has to be kept alive elsewhere.
QTableView* makeList(const QString& objectName, purchases::PurchaseTable* model, QWidget* parent,
                     std::function<void(const std::string&)> chosen, std::function<ColumnPlan()> plan) {
    auto* table = new QTableView(parent);
    table->setObjectName(objectName);
    table->setModel(model);
    table->setItemDelegate(new Delegate(table));
    // The current index still exists without a selection, and EnterFilter relies on it.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // ColumnFitter drops and narrows columns to fit the width, in place of sideways scrolling.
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
    table->horizontalHeader()->setMinimumSectionSize(theme::kSpace24);
    // Installed on the viewport because fit() measures its width, which is what the columns can
    // really use.
    table->viewport()->installEventFilter(new ColumnFitter(table, std::move(plan)));
    QObject::connect(table, &QTableView::clicked, table, [chosen](const QModelIndex& index) {
        chosen(index.data(PurchaseTable::IdRole).toString().toStdString());
    });
    // Installed on the table itself, which receives the key presses, unlike the fitter on the
    // viewport. The callback is copied both here and into the click handler.
    table->installEventFilter(new EnterFilter(table, chosen));
    return table;
}

}  // namespace purchases_ui
