#pragma once
// The ledger of one account: the account field with the chart's accounts as
// suggestions, the chosen account's name, its opening and closing balances
// and the sums of its movements for the period, and the movements with their
// running balance, handed to the table a page at a time as it scrolls.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "backoffice/accounting/accounting.h"
#include "backoffice/link.h"
#include "base/json.h"
#include "ui/backoffice/view_parts.h"

class Engine;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;
class QTableView;

namespace accounting {
class TableModel;
}

class LedgerTab : public QWidget {
    Q_OBJECT
public:
    // Movements handed to the table at a time.
    static constexpr int kPage = 200;

    LedgerTab(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);

    // A new period clears the ledger and reads it again while shown and online.
    void setPeriod(const accounting::Period& period);
    // The chart gives the suggestions and the account's name.
    void setChart(const Json& chart);
    // Puts `code` in the field and reads its ledger.
    void showAccount(const QString& code);
    // Reads the chosen account's ledger while online.
    void load();
    // The ledger as the server gave it, for a caller that has it already in hand.
    void takeLedger(const Json& ledger);
    void refresh();

    QString account() const { return m_account; }
    const Json& ledger() const { return m_ledger; }
    bool loading() const { return m_loading; }
    QTableView* table() const { return m_table; }

private:
    static QCoro::Task<void> read(QPointer<LedgerTab> self, unsigned ticket, QString account, QString from, QString to);
    void see();

    Engine& m_engine;
    backoffice::Link& m_link;
    backoffice::Latest m_turn;
    accounting::Period m_period;
    QString m_account;
    Json m_chart = nullptr;
    Json m_ledger = nullptr;
    bool m_loading = false;
    QString m_error;
    // What the table's rows were made from: a long ledger is laid out again
    // only when it, the account, the language or the currency changes, not
    // on every refresh of the view.
    unsigned m_ledgerRevision = 0;
    QString m_rowsMadeFor;

    QLineEdit* m_field;
    QStringListModel* m_suggestions;
    QCompleter* m_completer;
    QPushButton* m_see;
    QLabel* m_chosen;
    QLabel* m_hint;
    QLabel* m_errorLabel;
    QWidget* m_figures;
    bo::FigureCard m_opening;
    bo::FigureCard m_debit;
    bo::FigureCard m_credit;
    bo::FigureCard m_closing;
    QLabel* m_empty;
    accounting::TableModel* m_model;
    QTableView* m_table;
};
