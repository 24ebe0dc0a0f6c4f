#pragma once
// The purchases view's two lists (a tab's documents, the supplier book) as
// one table model: uniform rows of cells, a cell with its small second line
// (the register number, the trade name), the status pill's tone, amounts,
// and the row shown beside the list marked; a "more" page is inserted at the end.

#include <QStringList>
#include <string>
#include <vector>

#include "backoffice/table_rows.h"
#include "base/json.h"

namespace purchases {

struct Cell {
    Cell(QString text = {}, QString below = {}, QString tone = {}, bool amount = false)
        : text(std::move(text)), below(std::move(below)), tone(std::move(tone)), amount(amount) {}
    QString text;
    QString below;  // small type under the text, or empty
    QString tone;   // a pill's tone name ("ok", "warning", "error", "grey"); empty for plain text
    bool amount = false;  // reads left to right, at the end side
    bool operator==(const Cell&) const = default;
};
struct Row {
    std::string id;
    std::vector<Cell> cells;
    bool operator==(const Row&) const = default;
};

// Number (the register number below when both exist), date, supplier, the
// category on the invoice tab, status pill, total; in `lang`.
std::vector<Row> documentRows(const Json& list, const QString& lang, bool invoiceTab);
QStringList documentHeaders(bool invoiceTab);
// Supplier (trade name below), tax id, city, contact; "—" for what is missing.
std::vector<Row> supplierRows(const Json& list);
QStringList supplierHeaders();

class PurchaseTable : public backoffice::TableRows<purchases::Row> {
    Q_OBJECT
public:
    enum Role { BelowRole = Qt::UserRole + 1, ToneRole, AmountRole, IdRole, CurrentRole };

    using TableRows::TableRows;
    void setCurrent(const std::string& id);
    int rowOf(const std::string& id) const;
    std::string idAt(int row) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::string m_current;
};

}  // namespace purchases
