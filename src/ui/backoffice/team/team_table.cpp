/*
 * Builds the team's tables and draws their cells, including pills and buttons that are painted and
 * not widgets. makeTable() gives each table its own delegate, which paints, suggests widths, shows
 * cut text and reports presses by row and action name. Painting, width hints and press tests all
 * take the button places from buttonRects(), so they agree only while they pass the same labels
 * and the same demi-bold font. cellButtons() gives the same places to callers outside, and
 * setButtonsEnabled() switches a table's buttons through its delegate.
 */
#include "ui/backoffice/team/team_table.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/theme.h"

namespace team_ui {

namespace {

// The roles the team's models give: the small detail, the pill's tone name,
// the list of actions, their labels (the clock actions' own when none) and
// which button is the filled one (the last when none is given), and a second
// line in small muted type under a cell's text.
constexpr int kDetailRole = Qt::UserRole + 1;
// These are plain offsets and not the models' own names, so a role renumbered in a model has to be
// changed here too.
constexpr int kToneRole = Qt::UserRole + 2;
constexpr int kActionsRole = Qt::UserRole + 4;
constexpr int kLabelsRole = Qt::UserRole + 5;
constexpr int kMainRole = Qt::UserRole + 6;
constexpr int kSecondLineRole = Qt::UserRole + 7;

// Labels and actions are paired by position, so a model that gives its own labels must give one
// for each action, in the same order.
QStringList labelsOf(const QModelIndex& index) {
    const QVariant given = index.data(kLabelsRole);
    if (given.isValid()) return given.toStringList();
    QStringList labels;
    for (const QString& action : index.data(kActionsRole).toStringList()) labels << actionLabel(action);
    return labels;
}

int mainOf(const QModelIndex& index, int count) {
    const QVariant given = index.data(kMainRole);
    // Without a given index the last button is the filled one: of 2 buttons that is index 1.
    return given.isValid() ? given.toInt() : count - 1;
}

// Draws the cells of one table and handles presses on its painted buttons. It keeps no state per
// cell; what a cell shows is read from the model's roles each time.
class Delegate : public QStyledItemDelegate {
public:
    Delegate(Columns columns, std::function<void(int, QString)> pressed, QObject* parent)
        : QStyledItemDelegate(parent), m_columns(columns), m_pressed(std::move(pressed)) {}

    // One flag for the whole table: paint() greys the buttons by it and editorEvent() ignores
    // presses. Changing it does not repaint by itself, which is why setButtonsEnabled() updates
    // the viewport.
    bool enabled = true;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int column = index.column();
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect box = option.rect.adjusted(theme::kSpace12, 0, -theme::kSpace12, 0);
        // AlignAbsolute stops Qt from mirroring the alignment a second time, as the side is
        // already chosen from the direction here.
        const Qt::Alignment start = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        // The view uses one painter for many cells, so the font, pen and hints set here are undone
        // at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QFont font = option.font;
        const QString text = index.data().toString();
        const QString tone = index.data(kToneRole).toString();
        // The branches go from special to plain. A pill cell without a tone, or a button cell
        // without actions, falls through to the last one and is drawn as text.
        if (column == m_columns.pill && !tone.isEmpty()) {
            bo::paintPill(painter, option.rect, rtl ? box.right() : box.left(), !rtl, text, bo::toneNamed(tone));
        } else if (column == m_columns.buttons && formIn(option, index)) {
            // The PIN form sits in this cell.
        } else if (column == m_columns.buttons && !index.data(kActionsRole).toStringList().isEmpty()) {
            const QStringList labels = labelsOf(index);
            font.setWeight(QFont::DemiBold);
            const std::vector<QRect> rects = buttonRects(option.rect, labels, font, rtl);
            painter->setFont(font);
            const int filled = mainOf(index, static_cast<int>(labels.size()));
            for (int i = 0; i < labels.size(); ++i) {
                const bool main = i == filled;
                QPainterPath path;
                path.addRoundedRect(QRectF(rects[static_cast<std::size_t>(i)]), theme::kRadiusDot, theme::kRadiusDot);
                const QColor fill = !enabled ? theme::color(QStringLiteral("lineSoft"))
                                    : main   ? theme::color(QStringLiteral("accent"))
                                             : theme::color(QStringLiteral("surface"));
                painter->fillPath(path, fill);
                // The outline is for the buttons with a pale fill. A filled main button goes
                // without it, until the table is disabled and it turns pale as well.
                if (!main || !enabled) {
                    painter->setPen(theme::color(QStringLiteral("line")));
                    painter->drawPath(path);
                }
                painter->setPen(!enabled ? theme::color(QStringLiteral("disabledInk"))
                                : main   ? theme::color(QStringLiteral("onAccent"))
                                         : theme::color(QStringLiteral("ink")));
                painter->drawText(rects[static_cast<std::size_t>(i)], Qt::AlignCenter, labels[i]);
            }
        } else {
            QColor ink = theme::color(QStringLiteral("ink"));
            if (column == m_columns.bold) font.setWeight(QFont::DemiBold);
            // Only a button cell with no actions gets here; its text is a remark, hence small and
            // muted.
            if (column == m_columns.buttons) {
                font.setPixelSize(theme::kNotePx);
                ink = theme::color(QStringLiteral("muted"));
            }
            painter->setFont(font);
            painter->setPen(ink);
            const QFontMetrics metrics(font);
            // With a second line the text takes the upper half of the row.
            const QString second = index.data(kSecondLineRole).toString();
            QRect line = box;
            if (!second.isEmpty()) {
                QFont small = option.font;
                small.setPixelSize(theme::kNotePx);
                const int half = box.height() / 2;
                // For a box 60 high half is 30: the first line gets 30 plus kSpace2, and the
                // second starts right where it ends, so the two do not overlap.
                line = box.adjusted(0, 0, 0, -half + theme::kSpace2);
                // Saved separately so that the first line, drawn after this, still has its own
                // font and pen.
                painter->save();
                painter->setFont(small);
                painter->setPen(theme::color(QStringLiteral("muted")));
                const QRect lower = box.adjusted(0, half + theme::kSpace2, 0, 0);
                painter->drawText(lower, Qt::AlignTop | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                                  QFontMetrics(small).elidedText(second, Qt::ElideRight, lower.width()));
                painter->restore();
            }
            const QRect& textBox = line;
            // Times, durations and counts read left to right in every language;
            // a day with an Arabic month name keeps the sentence's own order.
            const bool figure =
                !text.isEmpty() && (text.front().isDigit() || text.front() == QChar(0x2014)) && !text.isRightToLeft();
            // A figure is passed on whole; only other text is shortened to the room there is.
            const QString shown = figure ? i18n::leftToRightRun(text) : bo::elidedInOwnDirection(text, metrics, textBox.width());
            painter->drawText(textBox, start, shown);
            const QString detail = index.data(kDetailRole).toString();
            const int used = metrics.horizontalAdvance(shown);
            // The detail follows on the same line, in what the text leaves free. When the text
            // already fills the box the detail is left out, and cutText() supplies it on pointing.
            if (!detail.isEmpty() && used < textBox.width()) {
                QFont small = option.font;
                small.setPixelSize(theme::kNotePx);
                painter->setFont(small);
                painter->setPen(theme::color(QStringLiteral("muted")));
                // The free part lies after the text in reading direction: the used width is taken
                // off the right side in a right-to-left layout, else off the left.
                const QRect rest = rtl ? textBox.adjusted(0, 0, -used, 0) : textBox.adjusted(used, 0, 0, 0);
                painter->drawText(rest, start,
                                  QFontMetrics(small).elidedText(QStringLiteral(" · ") + detail, Qt::ElideRight, rest.width()));
            }
        }
        painter->restore();
    }

    // The header sizes its columns to their contents, so this width decides whether a cell is cut.
    // The height is a fixed touch size; taller rows come from the table's vertical header.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == m_columns.pill) size.setWidth(size.width() + theme::kSpace24);
        const QString second = index.data(kSecondLineRole).toString();
        if (!second.isEmpty()) {
            QFont small = option.font;
            small.setPixelSize(theme::kNotePx);
            // The second line sits below the text, so it counts only when it is the wider one: a
            // width of 80 with a second line of 120 gives 120, with one of 60 it stays 80. The
            // detail shares the text's line and is added.
            size.setWidth(std::max(size.width(), QFontMetrics(small).horizontalAdvance(second)));
        }
        const QString detail = index.data(kDetailRole).toString();
        if (!detail.isEmpty()) {
            QFont small = option.font;
            small.setPixelSize(theme::kNotePx);
            size.setWidth(size.width() + QFontMetrics(small).horizontalAdvance(QStringLiteral(" · ") + detail));
        }
        if (index.column() == m_columns.buttons) {
            QFont bold = option.font;
            bold.setWeight(QFont::DemiBold);
            // The clock buttons keep room for the widest pair a state offers.
            const QStringList labels = index.data(kLabelsRole).isValid()
                                           ? labelsOf(index)
                                           : QStringList{actionLabel(QStringLiteral("break_start")), actionLabel(QStringLiteral("out"))};
            // Only the last button's right edge is needed, so the buttons are laid out left to
            // right from 0 whatever the real direction. The width of 10000 is not used in that
            // layout.
            const std::vector<QRect> rects = buttonRects(QRect(0, 0, 10000, theme::kTouchTarget), labels, bold, false);
            if (!rects.empty()) size.setWidth(std::max(size.width(), rects.back().right()));
            // The PIN form's cell is as wide as the form.
            if (formIn(option, index))
                size.setWidth(std::max(size.width(), qobject_cast<const QAbstractItemView*>(option.widget)->indexWidget(index)->sizeHint().width()));
        }
        // The added width makes up for the inset that paint() leaves on both sides of the cell.
        return QSize(size.width() + theme::kSpace24, theme::kTouchTarget);
    }

    // A narrow column elides a long name: pointing at it (or a long press)
    // shows the whole text with its detail.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip) {
            const QString whole = cutText(option, index);
            if (!whole.isEmpty()) {
                QToolTip::showText(event->globalPos(), whole, view->viewport());
                return true;
            }
        }
        // With nothing cut, Qt's own handling follows, which shows a tooltip if the model gives
        // one.
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    // The whole text of a cell the painting cuts short, empty when all of it shows.
    QString cutText(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        const int column = index.column();
        // Pills and button cells are left out, as they are not shortened the way text is. A pill
        // column's cell without a tone is plain text and is checked.
        if (!index.isValid() || column == m_columns.buttons || (column == m_columns.pill && !index.data(kToneRole).toString().isEmpty()))
            return {};
        const QString text = index.data().toString();
        if (text.isEmpty()) return {};
        QFont font = option.font;
        if (column == m_columns.bold) font.setWeight(QFont::DemiBold);
        QFont small = option.font;
        small.setPixelSize(theme::kNotePx);
        // The same inset as in paint(), and the fonts below match as well; if they differed, the
        // tooltip would come for text that fits or stay away for text that is cut.
        const int room = option.rect.width() - 2 * theme::kSpace12;
        const QString detail = index.data(kDetailRole).toString();
        const QString second = index.data(kSecondLineRole).toString();
        const int used = QFontMetrics(font).horizontalAdvance(text) +
                         (detail.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(QStringLiteral(" · ") + detail));
        // Text and detail share one line and are added, the second line is compared alone. With
        // room for 100, text of 70 and a detail of 40 are cut, while text of 70 over a second line
        // of 90 fits.
        if (used <= room && (second.isEmpty() || QFontMetrics(small).horizontalAdvance(second) <= room)) return {};
        QString whole = detail.isEmpty() ? text : text + QStringLiteral(" · ") + detail;
        if (!second.isEmpty()) whole += QLatin1Char('\n') + second;
        return whole;
    }

    // The view passes mouse events here even though makeTable() sets no edit triggers. Returning
    // true marks the release as handled; a release between the buttons returns false and is left
    // to the view.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease || index.column() != m_columns.buttons || !enabled || !m_pressed ||
            formIn(option, index))
            return false;
        const QStringList actions = index.data(kActionsRole).toStringList();
        QFont bold = option.font;
        bold.setWeight(QFont::DemiBold);
        // Laid out again from the cell as it is now, since no button places are stored from the
        // painting.
        const std::vector<QRect> rects = buttonRects(option.rect, labelsOf(index), bold, option.direction == Qt::RightToLeft);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        for (int i = 0; i < actions.size(); ++i) {
            if (rects[static_cast<std::size_t>(i)].contains(at)) {
                m_pressed(index.row(), actions[i]);
                return true;
            }
        }
        return false;
    }

private:
    // True when a widget has been set on the cell, such as the PIN form. The painted buttons then
    // give way to it: they are neither drawn nor pressed.
    static bool formIn(const QStyleOptionViewItem& option, const QModelIndex& index) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        return view && view->indexWidget(index);
    }

    Columns m_columns;
    std::function<void(int, QString)> m_pressed;
};

}  // namespace

QString actionLabel(const QString& action) {
    // The key is put together from the action's name: "out" is looked up as "team.action.out". A
    // new action therefore needs a text under its own key.
    return i18n::t(QStringLiteral("team.action.") + action);
}

// Places one button per label along the reading direction, each as wide as its text plus padding
// and centred in the cell's height. Buttons are not shrunk to the cell, so a cell that is too
// narrow lets them run past its edge.
std::vector<QRect> buttonRects(const QRect& cell, const QStringList& labels, const QFont& font, bool rightToLeft) {
    std::vector<QRect> out;
    const QFontMetrics metrics(font);
    const int height = theme::kTouchTarget - theme::kSpace10;
    const int top = cell.top() + (cell.height() - height) / 2;
    int edge = rightToLeft ? cell.right() - theme::kSpace12 : cell.left() + theme::kSpace12;
    for (const QString& label : labels) {
        const int width = metrics.horizontalAdvance(label) + theme::kSpace14 * 2;
        // In a right-to-left cell edge is the button's last pixel, hence the + 1: with edge 100
        // and width 40 the button starts at 61 and covers 61 to 100. The next one ends at 60 less
        // the gap.
        out.push_back(rightToLeft ? QRect(edge - width + 1, top, width, height) : QRect(edge, top, width, height));
        edge += rightToLeft ? -(width + theme::kSpace8) : width + theme::kSpace8;
    }
    return out;
}

QTableView* makeTable(const QString& objectName, QAbstractItemModel* model, Columns columns, QWidget* parent,
                      std::function<void(int, QString)> pressed) {
    QTableView* table = bo::makeTable(objectName, model, theme::kTouchTarget, bo::TableFrame::Own, parent);
    // The table is made the delegate's parent because setItemDelegate() does not take ownership;
    // this way the two are deleted together.
    table->setItemDelegate(new Delegate(columns, std::move(pressed), table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call above, which sets the mode of all columns and would undo this one.
    // The stretch column must exist in the model, so unlike the other columns it cannot be -1.
    table->horizontalHeader()->setSectionResizeMode(columns.stretch, QHeaderView::Stretch);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return table;
}

// Fixes the height to the given rows, so the table has nothing to scroll. With a header and 3 rows
// of 50 that is kTouchTarget + 150 + kSpace4. The height does not follow the model, so call this
// again whenever the number of rows changes.
void fitRows(QTableView* table, int rows, int rowHeight) {
    // isHidden() is false for a header that is merely not on screen yet, so the height is right
    // before the table is first shown.
    const bool header = !table->horizontalHeader()->isHidden();
    table->setFixedHeight((header ? theme::kTouchTarget : 0) + rowHeight * rows + theme::kSpace4);
}

std::vector<QRect> cellButtons(const QTableView* table, const QModelIndex& cell) {
    // A cell holding a widget shows no painted buttons, so it reports none.
    if (!cell.isValid() || table->indexWidget(cell)) return {};
    QFont bold = table->font();
    bold.setWeight(QFont::DemiBold);
    // visualRect() is in viewport coordinates, and so are the rects returned. Font and direction
    // come from the table, as there is no style option here.
    return buttonRects(table->visualRect(cell), labelsOf(cell), bold, table->layoutDirection() == Qt::RightToLeft);
}

void setButtonsEnabled(QTableView* table, bool enabled) {
    auto* delegate = dynamic_cast<Delegate*>(table->itemDelegate());
    // A table with another delegate is left alone, and an unchanged flag causes no repaint, so
    // this can be called on each refresh.
    if (!delegate || delegate->enabled == enabled) return;
    delegate->enabled = enabled;
    table->viewport()->update();
}

}  // namespace team_ui
