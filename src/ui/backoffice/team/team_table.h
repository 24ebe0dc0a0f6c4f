#pragma once
// The team's tables (people now, time entries, absences and balances) drawn
// by one painting delegate: a bold column, a status pill, a text with its
// small muted detail after " · ", and a column of buttons painted in the cell
// (clocking, deciding, cancelling; pressed through the delegate, not a widget
// per row). A text its column cuts short shows whole in its tooltip.

#include <QRect>
#include <QStringList>
#include <QTableView>
#include <functional>

namespace team_ui {

struct Columns {
    int bold = -1;     // text in bold
    int pill = -1;     // a pill of the tone the model gives
    int buttons = -1;  // the actions' buttons, or a muted note
    int stretch = 0;   // the column that takes the free width
};

// A read-only table of uniform rows over `model`, painted by the delegate.
// `pressed(row, action)` is called when a painted button is pressed.
QTableView* makeTable(const QString& objectName, QAbstractItemModel* model, Columns columns, QWidget* parent,
                      std::function<void(int, QString)> pressed = {});
// Whether the painted buttons of the table's delegate can be pressed.
void setButtonsEnabled(QTableView* table, bool enabled);
// Where buttons of `labels` sit in `cell`, from the row's start side.
std::vector<QRect> buttonRects(const QRect& cell, const QStringList& labels, const QFont& font, bool rightToLeft);
// Where the painted buttons of `cell` sit in the table's viewport, in the
// order of its actions (none while a widget holds the cell).
std::vector<QRect> cellButtons(const QTableView* table, const QModelIndex& cell);
// Makes the table exactly as tall as its header and `rows` rows.
void fitRows(QTableView* table, int rows, int rowHeight);
// The label of a clock action.
QString actionLabel(const QString& action);

}  // namespace team_ui
