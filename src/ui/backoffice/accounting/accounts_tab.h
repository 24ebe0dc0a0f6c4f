#pragma once
// The chart of accounts: its name, a search by code or name, the store's own
// sub-accounts alone at a tick, each account with its pills (the store's
// own, inactive; an inactive one dimmed), and, for someone who manages the
// books, the way to a new sub-account in the panel. A row opens the
// account's ledger.

#include <QWidget>

#include "base/json.h"
#include "operators/operator_rights.h"

class Engine;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace accounting {
class TableModel;
}

class AccountsTab : public QWidget {
    Q_OBJECT
public:
    explicit AccountsTab(Engine& engine, QWidget* parent = nullptr);

    void setRights(const OperatorRights& rights);
    // The chart as read (null until then), whether it is being read, and the
    // text of a failure to read it.
    void setChart(const Json& chart, bool loading, const QString& error);
    void refresh();

signals:
    void accountChosen(const QString& code);
    void panelRequested(const QString& section);

private:
    Engine& m_engine;
    OperatorRights m_rights;
    Json m_chart = nullptr;
    bool m_loading = false;
    QString m_error;

    QLineEdit* m_search;
    QCheckBox* m_onlyOwn;
    QLabel* m_chartName;
    QPushButton* m_newAccount;
    QLabel* m_errorLabel;
    QLabel* m_empty;
    accounting::TableModel* m_model;
    QTableView* m_table;
};
