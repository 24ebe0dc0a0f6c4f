#pragma once
// The report's tables (channels, payment methods, best sellers) as one kind
// of table model: the rows made by the report's rules, the column titles by
// their message keys; a new set of rows equal to the shown one sends nothing.

#include <QAbstractTableModel>
#include <QStringList>

#include "backoffice/reports/reports.h"

namespace reports {

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { BoldRole = Qt::UserRole + 1, NegativeRole, AmountRole, MarkRole, PillRole };

    explicit RowsModel(QObject* parent = nullptr);
    // `headers` are message keys, read in `lang`.
    void setRows(std::vector<Row> rows, const QStringList& headers, const QString& lang);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
    QStringList m_headers;
};

}  // namespace reports
