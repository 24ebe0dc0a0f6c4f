/*
 * Polls the order list on a timer and keeps the last accepted answer for its readers, who are told
 * through changed(). Timed and requested refreshes share refreshOf, which passes an answer on to
 * takeAnswer only while it still counts. Polling needs both setEnabled(true) and setOnline(true),
 * as both flags start false. The coroutines are static and hold a QPointer, since the watcher may
 * be destroyed while a call is awaited; after each co_await the pointer is tested before use.
 */
#include "backoffice/orders/order_watcher.h"

#include <QTimer>

#include "backoffice/orders/orders.h"
#include "base/detached_task.h"

namespace orders {

namespace {

// Anything but a boolean counts as false; get<bool>() would throw on it.
bool flagOf(const Json& value) {
    return value.is_boolean() ? value.get<bool>() : false;
}

}  // namespace

OrderWatcher::OrderWatcher(backoffice::Link& link, std::function<void()> chime, QObject* parent)
    : QObject(parent), m_link(link), m_chime(std::move(chime)), m_timer(new QTimer(this)) {
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this,
            [this] { startDetached(poll(QPointer<OrderWatcher>(this)), "OrderWatcher::poll"); });
}

bool OrderWatcher::polling() const {
    return m_timer->isActive();
}

void OrderWatcher::setIntervalMs(int ms) {
    m_timer->setInterval(ms);
}

void OrderWatcher::setEnabled(bool enabled) {
    // Without this a repeated call to disable would raise the generation again for nothing.
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (!enabled) {
        // Makes refreshOf drop an answer still on its way, even if the watcher is enabled again
        // before it lands: a refresh begun at generation 0 finds 1 afterwards.
        ++m_generation;
        m_latest.forget();
        m_hasList = false;
        m_seen.clear();
        // Worked out before the fields are emptied, so that readers are told only if they had
        // something to lose.
        const bool had = !m_orders.empty() || m_autoCarrier;
        m_orders = Json::array();
        m_autoCarrier = false;
        if (had) emit changed();
    }
    updatePolling();
}

void OrderWatcher::setOnline(bool online) {
    if (online == m_online) return;
    m_online = online;
    updatePolling();
}

void OrderWatcher::updatePolling() {
    const bool wanted = m_enabled && m_online;
    if (!wanted) {
        m_timer->stop();
        return;
    }
    if (m_timer->isActive()) return;
    m_timer->start();
    // The timer first fires after a whole interval, so the first look is started by hand.
    startDetached(poll(QPointer<OrderWatcher>(this)), "OrderWatcher::poll");
}

QCoro::Task<Json> OrderWatcher::refresh() {
    return refreshOf(QPointer<OrderWatcher>(this));
}

QCoro::Task<Json> OrderWatcher::refreshOf(QPointer<OrderWatcher> self) {
    // Read before the await, while the watcher surely exists. The local `link` is used for the
    // call, so the Link must outlive it.
    const unsigned generation = self->m_generation;
    const unsigned ticket = self->m_latest.take();
    backoffice::Link& link = self->m_link;
    Json answer = co_await link.call(link.api().orders());
    // An answer is taken only if the watcher still exists, is enabled, was not disabled in
    // between, and no later ticket was drawn by another refresh. The caller receives the answer
    // either way.
    if (self && self->m_enabled && generation == self->m_generation &&
        self->m_latest.isLatest(ticket)) {
        self->takeAnswer(answer);
    }
    co_return answer;
}

QCoro::Task<void> OrderWatcher::poll(QPointer<OrderWatcher> self) {
    if (!self) co_return;
    try {
        co_await refreshOf(self);
    } catch (...) {
        // The watch ignores its failures: the next beat tries again.
    }
}

void OrderWatcher::takeAnswer(const Json& answer) {
    // An answer without a proper "orders" array counts as an empty list, not as a failure.
    Json list = answer.is_object() ? answer.value("orders", Json::array()) : Json::array();
    if (!list.is_array()) list = Json::array();
    const bool flag = answer.is_object() && flagOf(answer.value("auto_carrier", Json(false)));
    // The first list after start (or after enabling again) never chimes.
    if (m_hasList && bringsNewOrderToPrepare(m_seen, list) && m_chime) m_chime();
    // Replaced after the chime test, not added to: an order that leaves the list and later returns
    // with lines to prepare chimes again, while one already listed that gains lines does not.
    m_seen = orderIds(list);
    m_hasList = true;
    // Compared before the move below, which empties `list`.
    const bool differs = list != m_orders || flag != m_autoCarrier;
    m_orders = std::move(list);
    m_autoCarrier = flag;
    if (differs) emit changed();
}

// An order whose id is not in the list is ignored, not added. The loop ends right after the
// signal, because a slot may change m_orders and leave the iteration invalid.
void OrderWatcher::replace(const Json& order) {
    if (!order.is_object()) return;
    const Json id = order.value("id", Json());
    for (Json& existing : m_orders) {
        if (existing.is_object() && existing.value("id", Json()) == id) {
            if (existing == order) return;
            existing = order;
            emit changed();
            return;
        }
    }
}

QCoro::Task<void> OrderWatcher::prepare(std::string orderId) {
    return prepareOf(QPointer<OrderWatcher>(this), std::move(orderId));
}

QCoro::Task<void> OrderWatcher::prepareOf(QPointer<OrderWatcher> self, std::string orderId) {
    backoffice::Link& link = self->m_link;
    // A failed call throws from here to the caller, so the list stays as it was.
    const Json order = co_await link.call(link.api().prepareOrder(orderId));
    if (!self) co_return;
    self->replace(order);
    // With the automatic carrier the server asks for it by itself: a later
    // look at the whole list shows which one it got.
    if (self->m_autoCarrier) {
        // With `self` as context, Qt drops the delayed call if the watcher is destroyed during the
        // pause.
        QTimer::singleShot(self->m_refreshAfterReadyMs, self, [self] {
            startDetached(poll(self), "OrderWatcher::poll");
        });
    }
}

QCoro::Task<void> OrderWatcher::requestCarrier(std::string orderId, std::string packageId) {
    return carrierOf(QPointer<OrderWatcher>(this), std::move(orderId), std::move(packageId));
}

QCoro::Task<void> OrderWatcher::carrierOf(QPointer<OrderWatcher> self, std::string orderId,
                                          std::string packageId) {
    backoffice::Link& link = self->m_link;
    const Json order = co_await link.call(link.api().requestCarrier(orderId, packageId));
    if (self) self->replace(order);
}

QCoro::Task<void> OrderWatcher::setAutoCarrier(bool flag) {
    return autoCarrierOf(QPointer<OrderWatcher>(this), flag);
}

QCoro::Task<void> OrderWatcher::autoCarrierOf(QPointer<OrderWatcher> self, bool flag) {
    backoffice::Link& link = self->m_link;
    // Here the answer is the bare boolean, not an object with an "auto_carrier" member as in the
    // order list.
    const Json answer = co_await link.call(link.api().setAutoCarrier(flag));
    if (!self) co_return;
    // Told even when unchanged: the checkbox goes back to the server's value.
    self->m_autoCarrier = flagOf(answer);
    emit self->changed();
}

}  // namespace orders
