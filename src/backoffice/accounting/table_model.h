#pragma once
// The accounting view's lists (entries, an entry's lines, the trial balance,
// an account's ledger, the chart of accounts) as one kind of table model:
// uniform rows of cells made by the rules below, each row carrying the key it
// opens (an entry's id, an account's code); the ledger is handed out a page
// at a time.

#include <QStringList>
#include <string>
#include <vector>

#include "backoffice/table_rows.h"
#include "base/json.h"

namespace accounting {

struct Cell {
    Cell(QString text = {}, bool negative = false, bool amount = false, std::string pill = {}, QString detail = {})
        : text(std::move(text)), negative(negative), amount(amount), pill(std::move(pill)), detail(std::move(detail)) {}
    QString text;
    bool negative = false;  // in red
    bool amount = false;    // reads left to right, at the end side
    std::string pill;       // the pill's tone ("warning", "grey", "info", "ok"); empty for plain text
    QString detail;         // a second, quieter line below the text
    bool operator==(const Cell&) const = default;
};
struct Row {
    std::vector<Cell> cells;
    QString key;
    bool dim = false;  // the whole row quieter (an inactive account)
    bool operator==(const Row&) const = default;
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
// An account's movements: date, number ("—" when none; the journal's label
// below), concept (below it the movement's own account when it is not
// `account`, and the partner, joined by " · "), debit, credit (empty when 0),
// balance (red below 0).
std::vector<Row> ledgerRows(const Json& ledger, const QString& account, const QString& lang, const std::string& currency);
// The chart's accounts matching `search` (the store's own alone when
// `onlyOwn`): account, name, the pills "acc.own" and "acc.inactive"; an
// inactive account's row is dimmed.
std::vector<Row> accountRows(const Json& chart, const QString& search, bool onlyOwn);

class TableModel : public backoffice::TableRows<accounting::Row> {
    Q_OBJECT
public:
    enum Role { NegativeRole = Qt::UserRole + 1, AmountRole, PillRole, KeyRole, DetailRole, DimRole };

    using TableRows::TableRows;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

}  // namespace accounting
