#pragma once
// The report's tables (channels, payment methods, best sellers) as one kind
// of table model: the rows made by the report's rules, the column titles by
// their message keys.

#include "backoffice/reports/reports.h"
#include "backoffice/table_rows.h"

namespace reports {

class RowsModel : public backoffice::TableRows<reports::Row> {
    Q_OBJECT
public:
    enum Role { BoldRole = Qt::UserRole + 1, NegativeRole, AmountRole, MarkRole, PillRole };

    using TableRows::TableRows;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

}  // namespace reports
