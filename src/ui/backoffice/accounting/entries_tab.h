#pragma once
// The journal of the accounting view: the counts of drafts and validated
// entries of the period (each a filter), bringing the period's documents in
// as drafts, the filters (state, journal, account), the entries fifty at a
// time, validating the listed drafts, and one entry's detail with its lines
// and their sums.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "backoffice/accounting/accounting.h"
#include "backoffice/link.h"
#include "base/json.h"
#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class ActionRunner;
class Engine;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace accounting {
class TableModel;
}

class EntriesTab : public QWidget {
    Q_OBJECT
public:
    EntriesTab(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);

    void setRights(const OperatorRights& rights);
    // A new period clears the list and the detail and loads again while online.
    void setPeriod(const accounting::Period& period);
    void setStatus(const QString& status);  // "", "draft" or "validated"
    void setJournal(const QString& journal);
    void load();
    void loadMore();
    void openEntry(const QString& id);
    void closeEntry();
    void refresh();

    const Json& entries() const { return m_entries; }
    long long count() const { return m_count; }
    const Json& entry() const { return m_entry; }
    bool loading() const { return m_loading; }
    bool busy() const;
    const Json& proposal() const { return m_proposal; }

signals:
    void accountChosen(const QString& code);
    void panelRequested(const QString& section);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<void> read(QPointer<EntriesTab> self, unsigned ticket, Json filter, Json periodOnly, bool append);
    static QCoro::Task<void> readEntry(QPointer<EntriesTab> self, unsigned ticket, QString id);
    QCoro::Task<void> validate(std::vector<std::string> ids);
    QCoro::Task<void> bring();
    Json filter() const;
    void restart();

    Engine& m_engine;
    backoffice::Link& m_link;
    backoffice::Latest m_turn;
    backoffice::Latest m_entryTurn;
    OperatorRights m_rights;
    accounting::Period m_period;
    QString m_status;
    QString m_journal;
    QString m_account;
    Json m_entries = Json::array();
    long long m_count = 0;
    Json m_drafts = nullptr;     // the period's counts, null until known
    Json m_validated = nullptr;
    Json m_entry = nullptr;
    QString m_entryId;
    Json m_proposal = nullptr;
    bool m_loading = false;
    bool m_entryLoading = false;
    bool m_asking = false;
    QString m_error;
    QString m_entryError;
    ActionRunner* m_actions;
    QTimer* m_accountDelay;

    bo::FigureCard m_draftsCard;
    bo::FigureCard m_validatedCard;
    bo::FigureCard m_bringCard;
    QPushButton* m_bringButton;
    QLabel* m_proposed;
    QPushButton* m_closeProposed;
    QComboBox* m_statusChoice;
    QComboBox* m_journalChoice;
    QLineEdit* m_accountField;
    QPushButton* m_validateAll;
    QWidget* m_question;
    QLabel* m_questionText;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
    QLabel* m_errorLabel;
    QLabel* m_empty;
    accounting::TableModel* m_model;
    QTableView* m_table;
    QPushButton* m_more;

    QBoxLayout* m_body;
    QWidget* m_detail;
    QLabel* m_detailJournal;
    QLabel* m_detailNumber;
    QPushButton* m_closeDetail;
    QLabel* m_detailPill;
    QLabel* m_detailInfo;
    QLabel* m_detailWarnings;
    QLabel* m_detailError;
    accounting::TableModel* m_lines;
    QTableView* m_lineTable;
    QLabel* m_detailTotals;
    QLabel* m_detailUnbalanced;
    QPushButton* m_validateOne;
    QPushButton* m_panelAction;
};
