#pragma once
// The purchases view's tables (a tab's documents, the supplier book) drawn
// by one painting delegate: a cell's text with its small second line, the
// status pill, amounts left to right at the end side, the chosen row marked.
// A row is chosen by a click or Enter.

#include <functional>
#include <string>
#include <vector>

class QString;
class QTableView;
class QWidget;

namespace purchases {
class PurchaseTable;
}

namespace purchases_ui {

// How the columns share the width: `stretch` takes what the others leave;
// when the table is too narrow for all of them (the detail open on a small
// screen) the columns of `dropFirst` are hidden, in that order, until the
// rest fit.
struct ColumnPlan {
    int stretch = 0;
    std::vector<int> dropFirst;
};

// A read-only table of uniform rows over `model` that scrolls itself and
// calls `chosen` with the id of the row clicked or entered. `plan` gives the
// plan of the columns the model has at the moment (it changes with the tab).
QTableView* makeList(const QString& objectName, purchases::PurchaseTable* model, QWidget* parent,
                     std::function<void(const std::string&)> chosen, std::function<ColumnPlan()> plan);

}  // namespace purchases_ui
