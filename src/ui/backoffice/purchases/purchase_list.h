#pragma once
// The purchases view's tables (a tab's documents, the supplier book) drawn
// by one painting delegate: a cell's text with its small second line, the
// status pill, amounts left to right at the end side, the chosen row marked.
// A row is chosen by a click or Enter.

#include <functional>
#include <string>

class QString;
class QTableView;
class QWidget;

namespace purchases {
class PurchaseTable;
}

namespace purchases_ui {

// A read-only table of uniform rows over `model` that scrolls itself and
// calls `chosen` with the id of the row clicked or entered; the first column
// takes the width the others leave.
QTableView* makeList(const QString& objectName, purchases::PurchaseTable* model, QWidget* parent,
                     std::function<void(const std::string&)> chosen);

}  // namespace purchases_ui
