#pragma once
// The customer records ("clientes"): the list with its search, count and
// "more", the record beside it, and the form that creates or changes one.
// It needs the connection: offline it says so and its actions are disabled.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "base/json.h"
#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class ActionRunner;
class CustomerDetail;
class CustomerForm;
class Engine;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace backoffice {
class Link;
}
namespace customers {
class CustomerBook;
class CustomerModel;
}  // namespace customers

class CustomersView : public QWidget {
    Q_OBJECT
public:
    CustomersView(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);

    void setRights(const OperatorRights& rights);
    customers::CustomerBook& book() const { return *m_book; }
    customers::CustomerModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    CustomerForm* form() const { return m_form; }
    bool busy() const;

signals:
    void panelRequested(const QString& section);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> more(QPointer<CustomersView> self);
    static QCoro::Task<void> save(QPointer<CustomersView> self, Json editing, Json body);
    void openRow(int row);
    void openForm(const Json& record);
    void updateOnline();
    void refresh();
    void refreshList();
    void refreshDetail();

    Engine& m_engine;
    customers::CustomerBook* m_book;
    customers::CustomerModel* m_model;
    ActionRunner* m_runner;      // loading more
    ActionRunner* m_saveRunner;  // the form's save
    OperatorRights m_rights;
    bo::PageTop m_top;
    QPushButton* m_new;
    QLabel* m_error;
    QWidget* m_body;
    QLineEdit* m_search;
    QLabel* m_count;
    std::vector<QLabel*> m_heads;
    QListView* m_list;
    QLabel* m_empty;
    QPushButton* m_more;
    QStackedWidget* m_side;
    QLabel* m_loading;
    CustomerDetail* m_detail;
    CustomerForm* m_form;
};
