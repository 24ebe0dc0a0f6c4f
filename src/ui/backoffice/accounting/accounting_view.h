#pragma once
// The accounting view ("contabilidad"): the store's books as the server
// keeps them. The journal with its entries and their detail, the trial
// balance and the ledger of one account for the chosen period, and the
// chart of accounts; choosing an account anywhere (a balance row, an entry's
// line, a chart row) turns to its ledger. Bringing documents in, validating
// drafts and opening the panel's accounting book need "edit" on the books, a
// new sub-account "manage". It needs the connection: offline it says so and
// loads nothing.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "backoffice/link.h"
#include "base/json.h"
#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class Engine;
class AccountsTab;
class EntriesTab;
class LedgerTab;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace accounting {
class TableModel;
}

class AccountingView : public QWidget {
    Q_OBJECT
public:
    AccountingView(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);

    void setRights(const OperatorRights& rights);
    QString period() const { return m_period; }
    // One of accounting::periodChoices(); the shown tab loads it while online.
    void choosePeriod(const QString& choice);
    // "entries", "balance", "ledger" or "accounts".
    void showTab(const QString& tab);
    QString tab() const { return m_tab; }
    // Turns to the ledger of `code`.
    void showLedger(const QString& code);
    EntriesTab* entries() const { return m_entries; }
    LedgerTab* ledger() const { return m_ledger; }
    const Json& balance() const { return m_balance; }
    const Json& chart() const { return m_chart; }
    void load();

signals:
    void panelRequested(const QString& section);
    // An account chosen in a list (a balance row, an entry's line, a chart
    // row); the view turns to its ledger.
    void accountChosen(const QString& code);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> readBalance(QPointer<AccountingView> self, unsigned ticket, QString from, QString to);
    static QCoro::Task<void> readChart(QPointer<AccountingView> self, unsigned ticket);
    void loadChart();
    void refresh();

    Engine& m_engine;
    backoffice::Link& m_link;
    backoffice::Latest m_balanceTurn;
    backoffice::Latest m_chartTurn;
    OperatorRights m_rights;
    QString m_period;
    QString m_tab = QStringLiteral("entries");
    Json m_balance = nullptr;
    bool m_balanceLoading = false;
    QString m_balanceError;
    Json m_chart = nullptr;
    bool m_chartLoading = false;
    QString m_chartError;
    bool m_wasOnline = false;

    bo::PageTop m_top;
    QPushButton* m_newEntry;
    QWidget* m_body;
    QButtonGroup* m_tabGroup;
    QPushButton* m_entriesTab;
    QPushButton* m_balanceTab;
    QPushButton* m_ledgerTab;
    QPushButton* m_accountsTab;
    QComboBox* m_choice;
    QStackedWidget* m_pages;
    EntriesTab* m_entries;
    LedgerTab* m_ledger;
    AccountsTab* m_accounts;
    QWidget* m_balancePage;
    bo::FigureCard m_debit;
    bo::FigureCard m_credit;
    bo::FigureCard m_check;
    QLineEdit* m_search;
    QLabel* m_balanceErrorLabel;
    QLabel* m_balanceEmpty;
    accounting::TableModel* m_balanceRows;
    QTableView* m_balanceTable;
};
