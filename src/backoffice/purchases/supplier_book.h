#pragma once
// The suppliers tab's loads: the supplier book with its search (applied
// after a pause in the typing) and its "more" pages, and the supplier
// chosen from it. Only the newest search's answer may change the list.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <string>

#include "backoffice/link.h"
#include "base/json.h"

class QTimer;

namespace purchases {

class SupplierBook : public QObject {
    Q_OBJECT
public:
    explicit SupplierBook(backoffice::Link& link, QObject* parent = nullptr);

    // The list loads when the tab comes online and whenever the connection returns.
    void setOnline(bool online);
    bool online() const { return m_online; }
    void type(const QString& text);
    void applySearch();
    const QString& query() const { return m_query; }
    bool searchPending() const;

    QCoro::Task<void> reload();
    QCoro::Task<void> more();
    bool loading() const { return m_loading > 0; }
    const Json& list() const { return m_list; }
    long long count() const { return m_count; }
    const QString& loadError() const { return m_loadError; }

    // The supplier chosen (its record as the list gave it), or null.
    void open(const std::string& id);
    void close();
    const Json& current() const { return m_current; }

signals:
    void listChanged();
    void detailChanged();

private:
    static QCoro::Task<void> loadOf(QPointer<SupplierBook> self, bool append);
    static QCoro::Task<void> quietReload(QPointer<SupplierBook> self);

    backoffice::Link& m_link;
    QTimer* m_pause;
    bool m_online = false;
    QString m_typed;
    QString m_query;
    Json m_list = Json::array();
    long long m_count = 0;
    int m_loading = 0;
    QString m_loadError;
    backoffice::Latest m_turn;
    Json m_current = nullptr;
};

}  // namespace purchases
