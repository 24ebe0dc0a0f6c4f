#pragma once
// The accounting view's lists (entries, an entry's lines, the trial balance)
// as one kind of table model: uniform rows of cells made by the rules below,
// each row carrying the key it opens (an entry's id, an account's code).

#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <vector>

#include "base/json.h"

namespace accounting {

struct Cell {
    Cell(QString text = {}, bool negative = false, bool amount = false, std::string pill = {})
        : text(std::move(text)), negative(negative), amount(amount), pill(std::move(pill)) {}
    QString text;
    bool negative = false;  // in red
    bool amount = false;    // reads left to right, at the end side
    std::string pill;       // the pill's tone ("warning", "grey", "info", "ok"); empty for plain text
};
struct Row {
    std::vector<Cell> cells;
    QString key;
};

// A date of the books (YYYY-MM-DD) in the interface language's short format.
QString dateText(const std::string& date, const QString& lang);
// An amount in `currency`; empty when `blankZero` and it is 0.
QString moneyText(long long cents, const std::string& currency, bool blankZero = false);

// The entries: date, number ("—" for a draft), journal, concept, pill, total.
std::vector<Row> entryRows(const Json& entries, const QString& lang, const std::string& storeCurrency);
// An entry's lines: account, concept (the partner's name after " · "), debit, credit (empty when 0).
std::vector<Row> lineRows(const Json& entry, const std::string& storeCurrency);
// The trial balance rows matching `search`: account, name, opening, debit, credit, closing (red below 0).
std::vector<Row> balanceRows(const Json& balance, const QString& search, const std::string& currency);

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { NegativeRole = Qt::UserRole + 1, AmountRole, PillRole, KeyRole };

    explicit TableModel(QObject* parent = nullptr);
    // `headers` are message keys, read when the headers are asked for.
    void setRows(std::vector<Row> rows, const QStringList& headers);
    const std::vector<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
    QStringList m_headers;
};

}  // namespace accounting
