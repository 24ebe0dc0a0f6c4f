#pragma once
// Purchases and suppliers ("compras"): the tabs of supplier invoices and
// expenses, orders, delivery notes and returns, each with its figures,
// filters, list with "more" and the document beside it (marking an invoice
// paid or unpaid), and the supplier book with a supplier's card. It needs
// the connection: offline it warns, loads nothing, keeps what it shows and
// disables every server action.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>

#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class ActionRunner;
class Engine;
class PurchaseDetail;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class SupplierDetail;

namespace backoffice {
class Link;
}
namespace purchases {
class PurchaseBook;
class PurchaseTable;
class SupplierBook;
}  // namespace purchases

class PurchasesView : public QWidget {
    Q_OBJECT
public:
    PurchasesView(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);

    void setRights(const OperatorRights& rights);
    // The tab shown: a document kind or "suppliers".
    const QString& tab() const { return m_tab; }
    void showTab(const QString& tab);
    purchases::PurchaseBook& book() const { return *m_book; }
    purchases::SupplierBook& suppliers() const { return *m_suppliers; }
    purchases::PurchaseTable* documentModel() const { return m_documentModel; }
    purchases::PurchaseTable* supplierModel() const { return m_supplierModel; }
    QTableView* documentList() const { return m_documentList; }
    QTableView* supplierList() const { return m_supplierList; }
    bool busy() const;

signals:
    void panelRequested(const QString& section);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> createDocument(QPointer<PurchasesView> self, QString kind);
    QWidget* buildDocumentsPage();
    QWidget* buildSuppliersPage();
    void updateOnline();
    void filterChosen();
    void refresh();
    void refreshFigures();
    void refreshDocuments();
    void refreshDetail();
    void refreshSuppliers();

    Engine& m_engine;
    purchases::PurchaseBook* m_book;
    purchases::SupplierBook* m_suppliers;
    purchases::PurchaseTable* m_documentModel;
    purchases::PurchaseTable* m_supplierModel;
    ActionRunner* m_runner;
    OperatorRights m_rights;
    QString m_tab = QStringLiteral("invoice");
    bool m_paying = false;  // the action running is the payment form's

    bo::PageTop m_top;
    QPushButton* m_new;
    QLabel* m_error;
    std::map<QString, QPushButton*> m_tabs;
    QStackedWidget* m_pages;
    QWidget* m_documentsPage;
    QWidget* m_suppliersPage;

    QWidget* m_supplierRow;
    QLabel* m_ofSupplier;
    QPushButton* m_allSuppliers;
    std::map<QString, bo::FigureCard> m_figures;  // "pending", "overdue", "approval", "count", "drafts"
    QLineEdit* m_search;
    QComboBox* m_status;
    QComboBox* m_period;
    QTableView* m_documentList;
    QLabel* m_documentsEmpty;
    QPushButton* m_documentsMore;
    PurchaseDetail* m_detail;

    QLineEdit* m_supplierSearch;
    QTableView* m_supplierList;
    QLabel* m_suppliersEmpty;
    QPushButton* m_suppliersMore;
    SupplierDetail* m_supplierDetail;
};
