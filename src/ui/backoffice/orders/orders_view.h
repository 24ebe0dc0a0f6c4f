#pragma once
// The web shop's orders to prepare: the watcher's list as cards, the three
// actions (order ready, request the carrier, the automatic carrier switch)
// one at a time, and offline the last list with every button disabled.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <string>

#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class ActionRunner;
class Engine;
class QCheckBox;
class QLabel;
class QListView;
class QModelIndex;

namespace orders {
class OrderRowsModel;
class OrderWatcher;
}  // namespace orders

class OrdersView : public QWidget {
    Q_OBJECT
public:
    OrdersView(Engine& engine, orders::OrderWatcher& watcher, QWidget* parent = nullptr);

    // The rights of the person at the till (the automatic switch is for managers).
    void setRights(const OperatorRights& rights);

    orders::OrderRowsModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    bool busy() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> prepare(QPointer<OrdersView> self, std::string orderId);
    static QCoro::Task<void> callCarrier(QPointer<OrdersView> self, std::string orderId,
                                         std::string packageId);
    static QCoro::Task<void> switchAuto(QPointer<OrdersView> self, bool flag);
    void activate(const QModelIndex& index);
    void refresh();
    void retranslate();

    Engine& m_engine;
    orders::OrderWatcher& m_watcher;
    OperatorRights m_rights;
    ActionRunner* m_runner;
    orders::OrderRowsModel* m_model;
    bo::PageTop m_top;
    QWidget* m_autoBox;
    QCheckBox* m_auto;
    QLabel* m_autoHint;
    QLabel* m_error;
    QLabel* m_empty;
    QListView* m_list;
};
