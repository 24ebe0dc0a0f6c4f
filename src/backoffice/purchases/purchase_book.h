#pragma once
// The purchases view's document loads and actions: the list of a tab's
// filter with its four counts, its "more" pages, the open document, a new
// document, and marking an invoice paid or unpaid. Every call goes through
// the view's link; only the newest load may change the list and the counts,
// and the detail ignores answers for a document no longer open. Offline
// nothing loads and what is shown stays.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "backoffice/link.h"
#include "backoffice/purchases/purchases.h"
#include "base/json.h"

class QTimer;

namespace purchases {

class PurchaseBook : public QObject {
    Q_OBJECT
public:
    // `today` gives the local day the periods start from.
    PurchaseBook(backoffice::Link& link, std::function<QDate()> today, QObject* parent = nullptr);

    // The list loads when the view comes online and whenever the connection returns.
    void setOnline(bool online);
    bool online() const { return m_online; }
    // Every change of the query closes the detail and loads again. Its
    // search replaces the text typed, whatever the pause had left to run.
    void setFilter(const Filter& filter);
    const Filter& filter() const { return m_filter; }
    // The query as the search field shows it: the filter applied, with the
    // text typed in place of its search. A choice made during the pause
    // starts from this, so the text typed goes with it.
    Filter shown() const;
    // The search as typed, applied after the pause (or at once with applySearch).
    void type(const QString& text);
    void applySearch();
    bool searchPending() const;

    QCoro::Task<void> reload();
    QCoro::Task<void> more();
    bool loading() const { return m_loading > 0; }
    const Json& list() const { return m_list; }
    long long count() const { return m_count; }
    const Counts& counts() const { return m_counts; }
    // The error of the last load, empty when it went well.
    const QString& loadError() const { return m_loadError; }

    void open(const std::string& id);
    void close();
    const std::string& current() const { return m_current; }
    const Json& document() const { return m_document; }  // null until it arrives
    const QString& detailError() const { return m_detailError; }

    // A new empty document of `kind` on the server; gives its id.
    QCoro::Task<std::string> create(QString kind);
    // The open invoice paid on `day` by `method`, or not paid; the answer
    // replaces the detail and the list and counts load again.
    QCoro::Task<void> markPaid(QString method, QDate day);
    QCoro::Task<void> markUnpaid();

signals:
    void listChanged();
    void detailChanged();

private:
    static QCoro::Task<void> reloadOf(QPointer<PurchaseBook> self);
    static QCoro::Task<void> quietReload(QPointer<PurchaseBook> self);
    static QCoro::Task<void> readDocument(QPointer<PurchaseBook> self, std::string id, unsigned ticket);
    static QCoro::Task<void> payOf(QPointer<PurchaseBook> self, Json body);
    void loadIfOnline();

    backoffice::Link& m_link;
    std::function<QDate()> m_today;
    QTimer* m_pause;
    bool m_online = false;
    Filter m_filter;
    QString m_typed;
    Json m_list = Json::array();
    long long m_count = 0;
    Counts m_counts;
    int m_loading = 0;
    QString m_loadError;
    backoffice::Latest m_listTurn;
    std::string m_current;
    Json m_document = nullptr;
    QString m_detailError;
    backoffice::Latest m_detailTurn;
};

}  // namespace purchases
