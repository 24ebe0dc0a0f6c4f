#pragma once
// The sales documents ("facturas", and "presupuestos" opening on the quote
// tab): tabs, state, period and number search, the figures above the list,
// the list with "more", and the document beside it with its actions. It
// needs the connection: offline it warns, keeps its last results and
// disables every action.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <map>

#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class ActionRunner;
class DocumentDelegate;
class DocumentDetail;
class Engine;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace backoffice {
class Link;
}
namespace documents {
class DocumentBook;
class DocumentModel;
}  // namespace documents

class DocumentsView : public QWidget {
    Q_OBJECT
public:
    // `view` is "facturas" or "presupuestos".
    DocumentsView(Engine& engine, backoffice::Link& link, const QString& view, QWidget* parent = nullptr);

    void setRights(const OperatorRights& rights);
    documents::DocumentBook& book() const { return *m_book; }
    documents::DocumentModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    bool busy() const;
    // Where PDFs are saved (the user's Downloads folder unless a test says otherwise).
    void setDownloadFolder(const QString& folder) { m_downloads = folder; }
    // The last PDF shown in the program, if any.
    QWidget* pdfWindow() const { return m_pdf; }

signals:
    void panelRequested(const QString& section);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<void> act(QPointer<DocumentsView> self, int action);
    void filterChanged();
    void updateOnline();
    void refresh();
    void refreshList();
    void refreshDetail();

    Engine& m_engine;
    QString m_view;
    documents::DocumentBook* m_book;
    documents::DocumentModel* m_model;
    DocumentDelegate* m_delegate;
    ActionRunner* m_runner;
    OperatorRights m_rights;
    QString m_downloads;
    QString m_note;
    QPointer<QWidget> m_pdf;
    bo::PageTop m_top;
    QPushButton* m_new;
    QLabel* m_error;
    std::map<QString, QPushButton*> m_tabs;
    QComboBox* m_state;
    QComboBox* m_period;
    QLineEdit* m_search;
    bo::FigureCard m_docs;
    bo::FigureCard m_total;
    bo::FigureCard m_drafts;
    QListView* m_list;
    QLabel* m_empty;
    QPushButton* m_more;
    DocumentDetail* m_detail;
};
