#pragma once
// The sales documents view's loads and actions: the list for a filter with
// the drafts count beside it, its "more" pages, the open document, and
// issuing, converting and e-mailing it. Every call goes through the view's
// link; only the newest load may change the list, and the detail ignores
// answers for a document no longer open.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "backoffice/documents/documents.h"
#include "backoffice/link.h"
#include "base/json.h"

namespace documents {

class DocumentBook : public QObject {
    Q_OBJECT
public:
    // `today` gives the local day the periods start from.
    DocumentBook(backoffice::Link& link, std::function<QDate()> today, QObject* parent = nullptr);

    // The list loads when the view comes online and whenever the connection returns.
    void setOnline(bool online);
    bool online() const { return m_online; }
    // Every change loads again; a change of tab, state or period also closes the detail.
    void setFilter(const Filter& filter);
    const Filter& filter() const { return m_filter; }

    QCoro::Task<void> reload();
    QCoro::Task<void> more();
    bool loading() const { return m_loading > 0; }
    const Json& list() const { return m_list; }
    long long count() const { return m_count; }
    long long drafts() const { return m_drafts; }  // -1 until known
    // The error of the last load, empty when it went well.
    const QString& loadError() const { return m_loadError; }

    void open(const std::string& id);
    void close();
    const std::string& current() const { return m_current; }
    const Json& document() const { return m_document; }  // null until it arrives

    // The actions on the open document; each throws the server's refusal.
    QCoro::Task<void> issue();
    QCoro::Task<void> convert();
    QCoro::Task<QString> email();  // the address it went to
    QCoro::Task<QString> pdf(QString folder);  // the saved file's path

signals:
    void listChanged();
    void detailChanged();

private:
    static QCoro::Task<void> reloadOf(QPointer<DocumentBook> self);
    static QCoro::Task<void> quietReload(QPointer<DocumentBook> self);
    static QCoro::Task<void> readDocument(QPointer<DocumentBook> self, std::string id, unsigned ticket);
    static QCoro::Task<void> moveTo(QPointer<DocumentBook> self, Json answer);

    backoffice::Link& m_link;
    std::function<QDate()> m_today;
    bool m_online = false;
    Filter m_filter;
    Json m_list = Json::array();
    long long m_count = 0;
    long long m_drafts = -1;
    int m_loading = 0;
    QString m_loadError;
    backoffice::Latest m_listTurn;
    std::string m_current;
    Json m_document = nullptr;
    backoffice::Latest m_detailTurn;
};

}  // namespace documents
