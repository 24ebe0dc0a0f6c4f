#pragma once
// The treasury's bank tab: one card per account (pressing one filters the
// lines by it, pressing it again clears the filter), the search box (applied
// 300 ms after the last key), the direction and status choices, the statement
// lines 50 at a time with "more", and the panel link for a store without
// accounts. Only the latest request's answer is shown.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "backoffice/link.h"
#include "backoffice/treasury/treasury.h"
#include "base/json.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

class BankTab : public QWidget {
    Q_OBJECT
public:
    BankTab(backoffice::Link& link, QWidget* parent = nullptr);

    // The connection and the reconciling right, from the view.
    void setState(bool online, bool mayReconcile);
    // Reads the accounts and the first lines (the view does it when shown online).
    void load();

    const Json& accounts() const { return m_accounts; }
    const treasury::LineFilter& filter() const { return m_filter; }
    treasury::BankLinesModel* lines() const { return m_model; }
    long long count() const { return m_count; }
    bool loadingLines() const { return m_loadingLines; }
    // Line requests sent, and answers come back (dropped ones too).
    int linesRequests() const { return m_linesRequests; }
    int linesAnswers() const { return m_linesAnswers; }
    void retranslate();

signals:
    void panelRequested(const QString& section);

private:
    static QCoro::Task<void> readAccounts(QPointer<BankTab> self, unsigned ticket);
    static QCoro::Task<void> readLines(QPointer<BankTab> self, unsigned ticket, Json query, bool append);
    void reloadLines();
    void rebuildAccounts();
    void refresh();

    backoffice::Link& m_link;
    bool m_online = false;
    bool m_mayReconcile = false;
    backoffice::Latest m_accountsTurn;
    backoffice::Latest m_linesTurn;
    Json m_accounts = nullptr;
    treasury::LineFilter m_filter;
    long long m_count = 0;
    bool m_loadingLines = false;
    bool m_linesLoaded = false;
    int m_linesRequests = 0;
    int m_linesAnswers = 0;
    QString m_error;

    QLabel* m_offline;
    QWidget* m_body;
    QLabel* m_errorLabel;
    QWidget* m_noAccounts;
    QLabel* m_noAccountsText;
    QPushButton* m_addAccount;
    QWidget* m_cards;
    QHBoxLayout* m_cardRow;
    QLineEdit* m_search;
    QComboBox* m_direction;
    QComboBox* m_status;
    QTimer* m_searchDelay;
    QLabel* m_linesNote;
    QTableView* m_table;
    treasury::BankLinesModel* m_model;
    QPushButton* m_more;
    QLabel* m_hint;
};
