#pragma once
// The accounting view's lists (entries, an entry's lines, the trial balance,
// an account's ledger, the chart of accounts) as one kind of table model:
// uniform rows of cells made by the rules below, each row carrying the key it
// opens (an entry's id, an account's code). A list given again unchanged
// sends no signal, so a view keeps its scroll position and its selection; a
// long list can be handed out a page at a time as the view scrolls.

#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <vector>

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

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { NegativeRole = Qt::UserRole + 1, AmountRole, PillRole, KeyRole, DetailRole, DimRole };

    // `pageSize` 0 shows every row at once; otherwise the rows are handed
    // out that many at a time, as the view asks for more (fetchMore).
    explicit TableModel(QObject* parent = nullptr, int pageSize = 0);
    // `headers` are message keys (an empty one is a column without a title),
    // read in the interface's language each time. The same rows and titles
    // again send nothing (new titles alone: a header change); rows that only
    // add to the end of the list are inserted; anything else resets the model.
    void setRows(std::vector<Row> rows, const QStringList& headers);
    // Every row given, those not handed out yet included.
    const std::vector<Row>& rows() const { return m_rows; }

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
    QStringList m_headers;
    QStringList m_titles;  // the headers in the language they were last given in
    int m_pageSize = 0;
    std::size_t m_shown = 0;  // the rows handed out
};

}  // namespace accounting
