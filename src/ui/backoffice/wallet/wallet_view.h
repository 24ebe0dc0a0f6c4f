#pragma once
// The store's wallet ("cartera"), for the owner: the three balances, the
// latest movements, and the top-up that opens the panel's wallet page. It
// needs the connection: offline it says so and loads nothing.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "backoffice/link.h"
#include "base/json.h"
#include "ui/backoffice/view_parts.h"

class Engine;
class QLabel;
class QPushButton;
class QTableView;

namespace wallet {
class MovementsModel;
}

class WalletView : public QWidget {
    Q_OBJECT
public:
    WalletView(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);

    const Json& walletRecord() const { return m_wallet; }
    wallet::MovementsModel* movements() const { return m_model; }
    // Reads the wallet (the view does it itself when shown online).
    void load();

signals:
    void panelRequested(const QString& section);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> read(QPointer<WalletView> self, unsigned ticket);
    void refresh();

    Engine& m_engine;
    backoffice::Link& m_link;
    backoffice::Latest m_turn;
    Json m_wallet = nullptr;
    QString m_error;
    bo::PageTop m_top;
    QPushButton* m_topup;
    QLabel* m_errorLabel;
    QLabel* m_off;
    QWidget* m_figures;
    QLabel* m_available;
    QLabel* m_availableNote;
    QLabel* m_balance;
    QLabel* m_inactive;
    QLabel* m_sales;
    QLabel* m_salesNote;
    QLabel* m_captions[3];
    QLabel* m_movementsTitle;
    QLabel* m_noMovements;
    QTableView* m_table;
    wallet::MovementsModel* m_model;
};
