#pragma once
// The treasury's two tables (upcoming items, bank lines) drawn by one
// painting delegate: the concept in bold with its small detail after " · ",
// the pill of a kind or a status, amounts in green or red and left to right.

#include <QTableView>

namespace treasury_ui {

struct Columns {
    int conceptColumn;
    int pill;
    int amount;
    int muted = -1;  // a column in muted type, or none
};

// A read-only table of uniform rows over `model`, painted by the delegate.
QTableView* makeTable(const QString& objectName, QAbstractItemModel* model, Columns columns, QWidget* parent);

}  // namespace treasury_ui
