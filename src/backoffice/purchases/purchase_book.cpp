/*
 * Keeps the purchases list, its counts and the open document in step with the server through
 * coroutines that may finish late or out of order. A change of filter, typed or chosen, ends in
 * setFilter, which closes the detail and reloads when online. The list and the detail have
 * separate turns: a load takes a ticket before it waits and stores its result only if that ticket
 * is still the latest. The book may be destroyed during a wait, so the loads and payments hold a
 * QPointer and test it before touching members again. listChanged and detailChanged tell the view
 * to read the state anew.
 */
#include "backoffice/purchases/purchase_book.h"

#include <QTimer>
#include <stdexcept>
#include <vector>

#include "backoffice/fields.h"
#include "backoffice/messages/messages.h"
#include "base/detached_task.h"
#include "i18n/error_text.h"

namespace purchases {

namespace {

// The client's own words for an answer it cannot use.
constexpr const char* kBadAnswer = "Respuesta no válida de Quelvo";

// An absent or non-numeric count reads as 0.
long long countOf(const Json& answer) {
    const Json count = answer.is_object() ? answer.value("count", Json(0)) : Json(0);
    return count.is_number() ? count.get<long long>() : 0;
}

Json documentsOf(const Json& answer) {
    const Json list = answer.is_object() ? answer.value("purchase_invoices", Json::array()) : Json::array();
    return list.is_array() ? list : Json::array();
}

}  // namespace

PurchaseBook::PurchaseBook(backoffice::Link& link, std::function<QDate()> today, QObject* parent)
    : QObject(parent), m_link(link), m_today(std::move(today)), m_pause(new QTimer(this)) {
    m_pause->setSingleShot(true);
    m_pause->setInterval(kSearchPauseMs);
    connect(m_pause, &QTimer::timeout, this, &PurchaseBook::applySearch);
}

void PurchaseBook::setOnline(bool online) {
    // Repeating the same state must not load again; going offline changes the flag and leaves what
    // is shown.
    if (online == m_online) return;
    m_online = online;
    loadIfOnline();
}

void PurchaseBook::loadIfOnline() {
    if (m_online) startDetached(quietReload(QPointer<PurchaseBook>(this)), "PurchaseBook::reload");
}

void PurchaseBook::setFilter(const Filter& filter) {
    // Even an unchanged query ends the pause: the text it was waiting to
    // apply is no longer the field's (a tab pressed again empties it).
    m_typed = filter.search;
    m_pause->stop();
    if (filter == m_filter) return;
    m_filter = filter;
    close();
    loadIfOnline();
}

Filter PurchaseBook::shown() const {
    Filter shown = m_filter;
    shown.search = m_typed;
    return shown;
}

void PurchaseBook::type(const QString& text) {
    m_typed = text;
    // Starting a running timer restarts it, so the search waits for a full pause after the last
    // keystroke.
    m_pause->start();
}

bool PurchaseBook::searchPending() const {
    return m_pause->isActive();
}

void PurchaseBook::applySearch() {
    // applySearch can also be called before the timer fires, and a timer left running would then
    // apply the text a second time.
    m_pause->stop();
    // Outer blanks do not make a new query: "acme " after "acme" loads nothing and leaves the
    // detail open.
    if (m_typed.trimmed() == m_filter.search.trimmed()) return;
    Filter next = m_filter;
    next.search = m_typed;
    setFilter(next);
}

// Detached callers have nobody to catch an error, and payOf must not report a paid invoice as
// failed because the list did not refresh.
QCoro::Task<void> PurchaseBook::quietReload(QPointer<PurchaseBook> self) {
    try {
        co_await reloadOf(self);
    } catch (...) {
        // Shown through loadError().
    }
}

QCoro::Task<void> PurchaseBook::reload() {
    return reloadOf(QPointer<PurchaseBook>(this));
}

// Static, with a guarded pointer, because a coroutine using `this` after a wait could touch a
// destroyed book. The filter is copied for the same reason, and so that the list and the counts
// ask about one query.
QCoro::Task<void> PurchaseBook::reloadOf(QPointer<PurchaseBook> self) {
    if (!self) co_return;
    const unsigned ticket = self->m_listTurn.take();
    backoffice::Link& link = self->m_link;
    const Filter filter = self->m_filter;
    ++self->m_loading;
    emit self->listChanged();
    // The list and the counts go at once; the tasks start as they are made.
    auto listCall = link.call(link.api().purchases(listQuery(filter, self->m_today())));
    const std::vector<CountQuery> countQueries_ = countQueries(filter);
    std::vector<QCoro::Task<Json>> countCalls;
    for (const CountQuery& c : countQueries_) countCalls.push_back(link.call(link.api().purchases(c.query)));
    Json list;
    Counts counts;
    QString error;
    try {
        list = co_await std::move(listCall);
    } catch (...) {
        // The error is kept rather than thrown, so that the counts are still awaited and shown.
        error = i18n::errorText(std::current_exception());
    }
    for (size_t i = 0; i < countCalls.size(); ++i) {
        try {
            counts.set(countQueries_[i].name, countOf(co_await std::move(countCalls[i])));
        } catch (...) {
            // The first error wins: a failed list is not masked by a failed count. The other
            // counts still go in.
            if (error.isEmpty()) error = i18n::errorText(std::current_exception());
        }
    }
    if (!self) co_return;
    // The counter goes down even for an outdated load; otherwise two overlapping reloads would
    // leave loading() true for good.
    --self->m_loading;
    if (self->m_listTurn.isLatest(ticket)) {
        self->m_loadError = error;
        self->m_counts = counts;
        // After a failed list call `list` is still null, so the former documents and total stay
        // beside the error.
        if (list.is_object()) {
            self->m_list = documentsOf(list);
            self->m_count = countOf(list);
        }
    }
    emit self->listChanged();
}

QCoro::Task<void> PurchaseBook::more() {
    QPointer<PurchaseBook> self(this);
    // The ticket is shared with reload: if the filter changes during the wait, this page belongs
    // to the old query and is dropped.
    const unsigned ticket = m_listTurn.take();
    backoffice::Link& link = m_link;
    ++m_loading;
    emit listChanged();
    Json answer;
    try {
        // The rows already held tell where the next page starts: with 40 documents shown, 40 is
        // passed.
        answer = co_await link.call(
            link.api().purchases(listQuery(m_filter, m_today(), kPage, static_cast<int>(m_list.size()))));
    } catch (...) {
        // Unlike reload, a failure goes to the caller and loadError() stays as it was, but the
        // loading state has to be undone first.
        if (self) {
            --self->m_loading;
            emit self->listChanged();
        }
        throw;
    }
    if (!self) co_return;
    --m_loading;
    if (m_listTurn.isLatest(ticket)) {
        m_list = messages::appendPage(m_list, documentsOf(answer));
        m_count = countOf(answer);
    }
    emit listChanged();
}

void PurchaseBook::open(const std::string& id) {
    // The ticket is taken even for an empty id, so a read still under way for the former document
    // is outdated.
    const unsigned ticket = m_detailTurn.take();
    m_current = id;
    m_document = nullptr;
    m_detailError.clear();
    // The view is told at once, with a null document, so it does not show the former one while the
    // new one loads.
    emit detailChanged();
    if (!id.empty()) startDetached(readDocument(QPointer<PurchaseBook>(this), id, ticket), "PurchaseBook::read");
}

void PurchaseBook::close() {
    m_detailTurn.forget();
    if (m_current.empty() && m_document.is_null()) return;
    m_current.clear();
    m_document = nullptr;
    m_detailError.clear();
    emit detailChanged();
}

QCoro::Task<void> PurchaseBook::readDocument(QPointer<PurchaseBook> self, std::string id, unsigned ticket) {
    backoffice::Link& link = self->m_link;
    Json doc;
    QString error;
    try {
        doc = co_await link.call(link.api().purchase(id));
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    if (!self || !self->m_detailTurn.isLatest(ticket)) co_return;
    // An answer that is no object counts as a failure too, and its message passes through the same
    // error text rule as the others.
    if (error.isEmpty() && doc.is_object()) self->m_document = doc;
    else self->m_detailError = error.isEmpty() ? i18n::errorText(std::make_exception_ptr(std::runtime_error(kBadAnswer))) : error;
    emit self->detailChanged();
}

QCoro::Task<std::string> PurchaseBook::create(QString kind) {
    const Json answer = co_await m_link.call(m_link.api().createPurchase(kind.toStdString()));
    const std::string id = backoffice::textOf(answer, "id").toStdString();
    // Without an id the panel would open on nothing: the view says so instead.
    if (id.empty()) throw std::runtime_error(kBadAnswer);
    co_return id;
}

QCoro::Task<void> PurchaseBook::markPaid(QString method, QDate day) {
    return payOf(QPointer<PurchaseBook>(this), paymentBody(true, method, day));
}

QCoro::Task<void> PurchaseBook::markUnpaid() {
    return payOf(QPointer<PurchaseBook>(this), paymentBody(false));
}

QCoro::Task<void> PurchaseBook::payOf(QPointer<PurchaseBook> self, Json body) {
    // The id and document are copied before the wait, since the user may open another document
    // meanwhile. A failed payment throws out of here and changes nothing.
    const std::string id = self->m_current;
    const Json shown = self->m_document;
    backoffice::Link& link = self->m_link;
    const Json answer = co_await link.call(link.api().payPurchase(id, body));
    if (!self) co_return;
    // If another document is open by now, the answer must not replace it; the list is reloaded
    // either way.
    if (self->m_current == id) {
        // A new turn outdates a read of this document begun earlier, whose answer could bring back
        // the state before the payment.
        self->m_detailTurn.take();
        self->m_document = afterPayment(shown, answer);
        emit self->detailChanged();
    }
    co_await quietReload(self);
}

}  // namespace purchases
