#pragma once
// The accounting view ("contabilidad"): the store's books as the server
// keeps them. The journal with its entries and their detail, and the trial
// balance of the chosen period; a row's account asks for that account's
// ledger. Bringing documents in, validating drafts and opening the panel's
// accounting book need "edit" on the books. It needs the connection:
// offline it says so and loads nothing.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "backoffice/link.h"
#include "base/json.h"
#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class Engine;
class EntriesTab;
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
    // "entries" or "balance".
    void showTab(const QString& tab);
    QString tab() const { return m_tab; }
    EntriesTab* entries() const { return m_entries; }
    const Json& balance() const { return m_balance; }
    void load();

signals:
    void panelRequested(const QString& section);
    // An account chosen in a list (a balance row, an entry's line).
    void accountChosen(const QString& code);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> readBalance(QPointer<AccountingView> self, unsigned ticket, QString from, QString to);
    void refresh();

    Engine& m_engine;
    backoffice::Link& m_link;
    backoffice::Latest m_balanceTurn;
    OperatorRights m_rights;
    QString m_period;
    QString m_tab = QStringLiteral("entries");
    Json m_balance = nullptr;
    bool m_balanceLoading = false;
    QString m_balanceError;
    bool m_wasOnline = false;

    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_newEntry;
    QLabel* m_offline;
    QWidget* m_body;
    QButtonGroup* m_tabGroup;
    QPushButton* m_entriesTab;
    QPushButton* m_balanceTab;
    QComboBox* m_choice;
    QStackedWidget* m_pages;
    EntriesTab* m_entries;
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
