/*
 * Turns one cell of a report table into the value a view asks for, one field of the cell per role.
 */
#include "backoffice/reports/rows_model.h"

namespace reports {

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index);
    // rowAt checks the column against the titles; a row may hold fewer cells.
    if (!row || index.column() >= static_cast<int>(row->size())) return {};
    const Cell& cell = (*row)[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole: return cell.text;
    case BoldRole: return cell.bold;
    case NegativeRole: return cell.negative;
    case AmountRole: return cell.amount;
    case MarkRole: return cell.mark;
    case PillRole: return cell.pill;
    default: return {};
    }
}

}  // namespace reports
