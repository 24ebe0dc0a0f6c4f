#pragma once
// The team's two tables (people now, time entries) drawn by one painting
// delegate: a bold column, a status pill, a time with its small muted detail
// after " · ", and a column of clock buttons painted in the cell (pressed
// through the delegate, not a widget per row).

#include <QRect>
#include <QStringList>
#include <QTableView>
#include <functional>

namespace team_ui {

struct Columns {
    int bold = -1;     // text in bold
    int pill = -1;     // a pill of the tone the model gives
    int detail = -1;   // a time with a small muted detail after it
    int buttons = -1;  // the clock actions, or a muted note
    int stretch = 0;   // the column that takes the free width
};

// A read-only table of uniform rows over `model`, painted by the delegate.
// `pressed(row, action)` is called when a painted button is pressed.
QTableView* makeTable(const QString& objectName, QAbstractItemModel* model, Columns columns, QWidget* parent,
                      std::function<void(int, QString)> pressed = {});
// Whether the painted buttons of the table's delegate can be pressed.
void setButtonsEnabled(QTableView* table, bool enabled);
// Where the buttons of `actions` sit in `cell`, from the row's start side.
std::vector<QRect> buttonRects(const QRect& cell, const QStringList& actions, const QFont& font, bool rightToLeft);
// The label of a clock action.
QString actionLabel(const QString& action);

}  // namespace team_ui
