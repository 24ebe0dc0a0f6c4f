#pragma once
// The customers view's loads: the list with its search (applied after a
// pause in the typing) and its "more" pages, and the open record with its
// credit. Every call goes through the view's link; only the answer to the
// newest list load may change the list, and the detail ignores answers for a
// record no longer open.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <string>

#include "backoffice/link.h"
#include "base/json.h"

class QTimer;

namespace customers {

class CustomerBook : public QObject {
    Q_OBJECT
public:
    explicit CustomerBook(backoffice::Link& link, QObject* parent = nullptr);

    // The list loads when the view comes online and whenever the connection returns.
    void setOnline(bool online);
    bool online() const { return m_online; }
    // Whether the credit section may be asked for (the till right).
    void setCreditAllowed(bool allowed) { m_creditAllowed = allowed; }

    // The search as typed: applied, trimmed, after the pause.
    void type(const QString& text);
    // Applies the typed search now (the pause ended); reloads when it changed.
    void applySearch();
    const QString& query() const { return m_query; }
    bool searchPending() const;

    // Loads the first page for the applied search.
    QCoro::Task<void> reload();
    // The next page, appended without repeats.
    QCoro::Task<void> more();
    bool loading() const { return m_loading > 0; }
    // Takes a first page's answer ({customers, count}) as a load does; a
    // benchmark hands an answer in directly.
    void takeList(const Json& answer);

    // Opens `record` (the list's copy shows at once), then reads it and its credit.
    void open(const Json& record);
    void close();
    // Sends the form's body: a new record (no record open in the form) or a change.
    QCoro::Task<void> save(Json editing, Json body);

    const Json& list() const { return m_list; }
    long long count() const { return m_count; }
    const std::string& current() const { return m_current; }
    const Json& record() const { return m_record; }
    const Json& credit() const { return m_credit; }
    const QString& detailError() const { return m_detailError; }

signals:
    void listChanged();
    void detailChanged();
    // A save was answered with this record.
    void saved(const Json& record);

private:
    // One page from `offset`, counted in loading() while it is asked for.
    static QCoro::Task<Json> page(QPointer<CustomerBook> self, int offset);
    static QCoro::Task<void> reloadOf(QPointer<CustomerBook> self);
    static QCoro::Task<void> moreOf(QPointer<CustomerBook> self);
    static QCoro::Task<void> readRecord(QPointer<CustomerBook> self, std::string id, unsigned ticket);
    static QCoro::Task<void> readCredit(QPointer<CustomerBook> self, std::string id, unsigned ticket);
    static QCoro::Task<void> saveOf(QPointer<CustomerBook> self, Json editing, Json body);
    static QCoro::Task<void> quietReload(QPointer<CustomerBook> self);
    Json listQuery(int offset) const;

    backoffice::Link& m_link;
    QTimer* m_pause;
    bool m_online = false;
    bool m_creditAllowed = false;
    QString m_typed;
    QString m_query;
    Json m_list = Json::array();
    long long m_count = 0;
    int m_loading = 0;
    backoffice::Latest m_listTurn;
    std::string m_current;
    Json m_record = nullptr;
    Json m_credit = nullptr;
    QString m_detailError;
    backoffice::Latest m_detailTurn;
};

}  // namespace customers
