#pragma once
// The tables of the accounting view: uniform rows, amounts left to right at
// the end side, negatives in red, a state as a pill; a row is chosen by a
// click or Enter, which sends its key (an entry's id, an account's code).

#include <QString>
#include <functional>

class QTableView;
class QWidget;

namespace accounting {
class TableModel;
}

namespace bo {

// A table of `model` that scrolls itself (a list that may be long) and calls
// `chosen` with the key of the row clicked or entered; the column `stretch`
// takes the width the others leave.
QTableView* makeBooksTable(const QString& name, accounting::TableModel* model, QWidget* parent,
                           std::function<void(const QString&)> chosen, int stretch);

}  // namespace bo
