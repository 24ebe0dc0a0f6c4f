/*
 * Loads the supplier book page by page and holds the list, its count, the last error and the
 * chosen supplier. Typing restarts a timer whose end applies the search; that, a return online,
 * reload() and more() all lead to loadOf. There each load takes a ticket, and its answer is stored
 * only if no later load has taken another. Listeners follow through listChanged, sent when a load
 * starts and when it ends, and detailChanged.
 */
#include "backoffice/purchases/supplier_book.h"

#include <QTimer>

#include "backoffice/fields.h"
#include "backoffice/messages/messages.h"
#include "backoffice/purchases/purchases.h"
#include "base/detached_task.h"
#include "i18n/error_text.h"

namespace purchases {

SupplierBook::SupplierBook(backoffice::Link& link, QObject* parent)
    : QObject(parent), m_link(link), m_pause(new QTimer(this)) {
    m_pause->setSingleShot(true);
    m_pause->setInterval(kSearchPauseMs);
    connect(m_pause, &QTimer::timeout, this, &SupplierBook::applySearch);
}

void SupplierBook::setOnline(bool online) {
    if (online == m_online) return;
    m_online = online;
    if (online) startDetached(quietReload(QPointer<SupplierBook>(this)), "SupplierBook::reload");
}

// Starting a running timer restarts it, so the search applies kSearchPauseMs after the last change
// of text.
void SupplierBook::type(const QString& text) {
    m_typed = text;
    m_pause->start();
}

bool SupplierBook::searchPending() const {
    return m_pause->isActive();
}

void SupplierBook::applySearch() {
    // A direct call also ends the pause, so the timer does not fire again for the same text.
    m_pause->stop();
    const QString query = m_typed.trimmed();
    if (query == m_query) return;
    // Stored even while offline; setOnline(true) then loads with it.
    m_query = query;
    if (m_online) startDetached(quietReload(QPointer<SupplierBook>(this)), "SupplierBook::reload");
}

QCoro::Task<void> SupplierBook::quietReload(QPointer<SupplierBook> self) {
    try {
        co_await loadOf(self, false);
    } catch (...) {
        // Shown through loadError().
    }
}

QCoro::Task<void> SupplierBook::reload() {
    return loadOf(QPointer<SupplierBook>(this), false);
}

QCoro::Task<void> SupplierBook::more() {
    return loadOf(QPointer<SupplierBook>(this), true);
}

// Static with a guarded pointer because the book may be destroyed while the call is awaited;
// `self` must be tested again after the co_await before any member is used.
QCoro::Task<void> SupplierBook::loadOf(QPointer<SupplierBook> self, bool append) {
    if (!self) co_return;
    const unsigned ticket = self->m_turn.take();
    backoffice::Link& link = self->m_link;
    // A further page starts after the suppliers already held: with 50 in the list, the offset is
    // 50.
    Json filter{{"limit", kSupplierPage}, {"offset", append ? static_cast<int>(self->m_list.size()) : 0}};
    if (!self->m_query.isEmpty()) filter["q"] = self->m_query.toStdString();
    // A counter rather than a flag, since loads may overlap and loading() must hold until the last
    // one ends.
    ++self->m_loading;
    emit self->listChanged();
    Json answer;
    std::exception_ptr failure;
    try {
        answer = co_await link.call(link.api().suppliers(filter));
    } catch (...) {
        // Kept for later so that the counter, error and signal are still brought up to date after
        // a failure.
        failure = std::current_exception();
    }
    if (!self) co_return;
    --self->m_loading;
    if (self->m_turn.isLatest(ticket)) {
        // A newer load that succeeds clears the error; one that fails keeps the list and count as
        // they were.
        self->m_loadError = failure ? i18n::errorText(failure) : QString();
        if (!failure) {
            Json page = answer.is_object() ? answer.value("suppliers", Json::array()) : Json::array();
            if (!page.is_array()) page = Json::array();
            self->m_list = append ? messages::appendPage(self->m_list, page) : page;
            const Json count = answer.is_object() ? answer.value("count", Json()) : Json();
            // Without a numeric count, the number of suppliers held stands in.
            self->m_count = count.is_number() ? count.get<long long>() : static_cast<long long>(self->m_list.size());
        }
    }
    emit self->listChanged();
    // Only more() passes its failure on to the caller; a failed reload is told through loadError()
    // alone.
    if (failure && append) std::rethrow_exception(failure);
}

// Keeps a copy of the record, so the choice outlives a reload of the list. An id not in the loaded
// pages changes nothing and sends no signal.
void SupplierBook::open(const std::string& id) {
    for (const Json& s : m_list) {
        if (backoffice::textOf(s, "id").toStdString() == id) {
            m_current = s;
            emit detailChanged();
            return;
        }
    }
}

void SupplierBook::close() {
    if (m_current.is_null()) return;
    m_current = nullptr;
    emit detailChanged();
}

}  // namespace purchases
