/*
 * Loads the customer list and the open record through the link, keeps the answers, and signals the
 * view when they change. List loads share one turn and detail reads another: each carries a ticket
 * taken before its request, and an answer whose ticket is no longer the newest is dropped. The
 * coroutines are static and hold a `QPointer`, because the book may be destroyed while a call is
 * under way; they test it after a wait before touching any member. Typing only restarts a timer,
 * whose end applies the search.
 */
#include "backoffice/customers/customer_book.h"

#include <QTimer>

#include "backoffice/customers/customers.h"
#include "backoffice/messages/messages.h"
#include "base/detached_task.h"
#include "i18n/error_text.h"

namespace customers {

CustomerBook::CustomerBook(backoffice::Link& link, QObject* parent)
    : QObject(parent), m_link(link), m_pause(new QTimer(this)) {
    m_pause->setSingleShot(true);
    m_pause->setInterval(kSearchPauseMs);
    connect(m_pause, &QTimer::timeout, this, &CustomerBook::applySearch);
}

// Only a change to online loads; going offline keeps the list on show.
void CustomerBook::setOnline(bool online) {
    if (online == m_online) return;
    m_online = online;
    if (online) startDetached(quietReload(QPointer<CustomerBook>(this)), "CustomerBook::reload");
}

void CustomerBook::type(const QString& text) {
    m_typed = text;
    // Starting a running timer begins the pause again, so a search waits until the typing rests.
    m_pause->start();
}

bool CustomerBook::searchPending() const {
    return m_pause->isActive();
}

void CustomerBook::applySearch() {
    // A direct call may come before the pause has ended; stopping the timer keeps it from firing
    // again and clears `searchPending`.
    m_pause->stop();
    const QString query = m_typed.trimmed();
    if (query == m_query) return;
    // Stored even while offline, so the load that `setOnline` starts later already uses it.
    m_query = query;
    if (m_online) startDetached(quietReload(QPointer<CustomerBook>(this)), "CustomerBook::reload");
}

Json CustomerBook::listQuery(int offset) const {
    Json filter{{"limit", kPage}, {"offset", offset}};
    if (!m_query.isEmpty()) filter["q"] = m_query.toStdString();
    return filter;
}

// For loads started detached, where no caller waits to receive the exception.
QCoro::Task<void> CustomerBook::quietReload(QPointer<CustomerBook> self) {
    try {
        co_await reloadOf(self);
    } catch (...) {
        // A load that fails leaves the list as it was; the view shows the
        // failures of the loads it asked for itself.
    }
}

QCoro::Task<void> CustomerBook::reload() {
    return reloadOf(QPointer<CustomerBook>(this));
}

QCoro::Task<Json> CustomerBook::page(QPointer<CustomerBook> self, int offset) {
    backoffice::Link& link = self->m_link;
    // A counter and not a flag, since loads may overlap: with two under way, the first to end
    // leaves 1 and `loading()` stays true.
    ++self->m_loading;
    emit self->listChanged();
    Json answer;
    try {
        answer = co_await link.call(link.api().customers(self->listQuery(offset)));
    } catch (...) {
        // The exception skips the signal that the callers send after a page, so the end of loading
        // is announced here.
        if (self) {
            --self->m_loading;
            emit self->listChanged();
        }
        throw;
    }
    // No signal on success: the caller sends it once the list is updated too, so the view sees
    // both changes together.
    if (self) --self->m_loading;
    co_return answer.is_object() ? answer : Json::object();
}

QCoro::Task<void> CustomerBook::reloadOf(QPointer<CustomerBook> self) {
    if (!self) co_return;
    // If a search for "ab" is answered after the later one for "abc", its ticket is no longer the
    // newest and its list is not taken.
    const unsigned ticket = self->m_listTurn.take();
    const Json answer = co_await page(self, 0);
    if (!self) co_return;
    if (self->m_listTurn.isLatest(ticket)) self->takeList(answer);
    else emit self->listChanged();
}

// Replaces the list whole; a malformed answer leaves an empty array and a count of 0.
void CustomerBook::takeList(const Json& answer) {
    m_list = answer.is_object() ? answer.value("customers", Json::array()) : Json::array();
    if (!m_list.is_array()) m_list = Json::array();
    const Json count = answer.is_object() ? answer.value("count", Json(0)) : Json(0);
    m_count = count.is_number() ? count.get<long long>() : 0;
    emit listChanged();
}

QCoro::Task<void> CustomerBook::more() {
    return moreOf(QPointer<CustomerBook>(this));
}

QCoro::Task<void> CustomerBook::moreOf(QPointer<CustomerBook> self) {
    const unsigned ticket = self->m_listTurn.take();
    // The length of the list is the next offset: with 50 customers held, the page starts at 50.
    // Two overlapping calls ask for the same offset, and only the newer one's answer is appended.
    const Json answer = co_await page(self, static_cast<int>(self->m_list.size()));
    if (!self) co_return;
    if (self->m_listTurn.isLatest(ticket)) {
        self->m_list = messages::appendPage(self->m_list, answer.value("customers", Json::array()));
        const Json count = answer.value("count", Json(0));
        if (count.is_number()) self->m_count = count.get<long long>();
    }
    emit self->listChanged();
}

void CustomerBook::open(const Json& record) {
    const std::string id = textOf(record, "id").toStdString();
    // Taken even for a record without an id, so that answers still due for the previous record
    // cannot land in this one.
    const unsigned ticket = m_detailTurn.take();
    m_current = id;
    m_record = record;
    m_credit = nullptr;
    m_detailError.clear();
    emit detailChanged();
    if (id.empty()) return;
    QPointer<CustomerBook> self(this);
    // Both reads go at once; the credit's failure only leaves its section out.
    startDetached(readRecord(self, id, ticket), "CustomerBook::readRecord");
    if (m_creditAllowed) startDetached(readCredit(self, id, ticket), "CustomerBook::readCredit");
}

void CustomerBook::close() {
    // Without this, a read still under way could fill the detail again after it was closed.
    m_detailTurn.forget();
    m_current.clear();
    m_record = nullptr;
    m_credit = nullptr;
    m_detailError.clear();
    emit detailChanged();
}

QCoro::Task<void> CustomerBook::readRecord(QPointer<CustomerBook> self, std::string id, unsigned ticket) {
    backoffice::Link& link = self->m_link;
    try {
        const Json record = co_await link.call(link.api().customer(id));
        if (!self || !self->m_detailTurn.isLatest(ticket)) co_return;
        if (record.is_object()) self->m_record = record;
    } catch (...) {
        // The failure is checked like an answer, so an error from an earlier record does not
        // appear under the one now open. The copy from the list stays on show beside the error.
        if (!self || !self->m_detailTurn.isLatest(ticket)) co_return;
        self->m_detailError = i18n::errorText(std::current_exception());
    }
    emit self->detailChanged();
}

QCoro::Task<void> CustomerBook::readCredit(QPointer<CustomerBook> self, std::string id, unsigned ticket) {
    backoffice::Link& link = self->m_link;
    Json credit;
    try {
        credit = co_await link.call(link.api().customerCredit(id));
    } catch (...) {
        co_return;  // the section stays hidden
    }
    if (!self || !self->m_detailTurn.isLatest(ticket) || !credit.is_object()) co_return;
    self->m_credit = credit;
    emit self->detailChanged();
}

QCoro::Task<void> CustomerBook::save(Json editing, Json body) {
    return saveOf(QPointer<CustomerBook>(this), std::move(editing), std::move(body));
}

// A failed call throws to whoever awaits the save, before any signal or change to the book.
QCoro::Task<void> CustomerBook::saveOf(QPointer<CustomerBook> self, Json editing, Json body) {
    backoffice::Link& link = self->m_link;
    const std::string id = textOf(editing, "id").toStdString();
    Json record;
    if (id.empty())
        record = co_await link.call(link.api().createCustomer(std::move(body)));
    else
        record = co_await link.call(link.api().updateCustomer(id, std::move(body)));
    if (!self) co_return;
    emit self->saved(record);
    self->open(record);
    // Detached, so the save is finished without waiting for the list, and a failed reload does not
    // make it look failed.
    startDetached(quietReload(self), "CustomerBook::reload");
}

}  // namespace customers
