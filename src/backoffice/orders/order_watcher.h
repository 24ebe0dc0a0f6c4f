#pragma once
// The order watcher: created once by the till's frame, it keeps the web
// shop's order list fresh while the person at the till may prepare orders and
// the till is online (at once, then every minute), chimes when a new order to
// prepare arrives, and runs the three order actions. The rail's badge, the
// orders view and the home view all read its list.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <set>
#include <string>

#include "backoffice/link.h"
#include "base/json.h"

class QTimer;

namespace orders {

class OrderWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 60000;
    static constexpr int kRefreshAfterReadyMs = 5000;

    // `chime` plays the new-order sound; it must not throw.
    OrderWatcher(backoffice::Link& link, std::function<void()> chime, QObject* parent = nullptr);

    // Enabled: the person may prepare orders. Disabling empties the list and
    // forgets the orders seen, so the next first list does not chime.
    void setEnabled(bool enabled);
    // Offline the polling stops and the last list stays; back online it
    // starts again with an immediate refresh.
    void setOnline(bool online);
    bool enabled() const { return m_enabled; }
    bool online() const { return m_online; }
    bool polling() const;

    // The last list (an array of order records, in the server's order) and
    // the store's automatic carrier flag.
    const Json& orders() const { return m_orders; }
    bool autoCarrier() const { return m_autoCarrier; }

    // Fetches the list now and gives the server's answer, or fails.
    QCoro::Task<Json> refresh();
    // Puts `order` in place of the order with the same id.
    void replace(const Json& order);
    // Takes a list answer as a refresh does (chime, seen orders, the flag);
    // refresh() ends here, and a benchmark hands an answer in directly.
    void takeAnswer(const Json& answer);

    // The view's actions; their failures pass on for the view to show.
    QCoro::Task<void> prepare(std::string orderId);
    QCoro::Task<void> requestCarrier(std::string orderId, std::string packageId);
    QCoro::Task<void> setAutoCarrier(bool flag);

    // Test seams: the polling interval and the pause before the refresh that
    // follows an order marked ready with the automatic carrier on.
    void setIntervalMs(int ms);
    void setRefreshAfterReadyMs(int ms) { m_refreshAfterReadyMs = ms; }

signals:
    // The list or the flag changed (an answer equal to the list in hand
    // changes nothing and says nothing).
    void changed();

private:
    static QCoro::Task<Json> refreshOf(QPointer<OrderWatcher> self);
    static QCoro::Task<void> poll(QPointer<OrderWatcher> self);
    static QCoro::Task<void> prepareOf(QPointer<OrderWatcher> self, std::string orderId);
    static QCoro::Task<void> carrierOf(QPointer<OrderWatcher> self, std::string orderId,
                                       std::string packageId);
    static QCoro::Task<void> autoCarrierOf(QPointer<OrderWatcher> self, bool flag);
    void updatePolling();

    backoffice::Link& m_link;
    std::function<void()> m_chime;
    QTimer* m_timer;
    bool m_enabled = false;
    bool m_online = false;
    Json m_orders = Json::array();
    bool m_autoCarrier = false;
    bool m_hasList = false;  // a first list was taken since enabling
    std::set<std::string> m_seen;
    unsigned m_generation = 0;  // bumped on every disable: older answers no longer count
    backoffice::Latest m_latest;
    int m_refreshAfterReadyMs = kRefreshAfterReadyMs;
};

}  // namespace orders
