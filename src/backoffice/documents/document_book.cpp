/*
 * Keeps a filtered document list and one open document in step with the server. Reloads and
 * further pages share m_listTurn, while reads of the open document use m_detailTurn; an answer
 * whose ticket is no longer the latest is dropped. Issuing and converting end in moveTo, which
 * shows the answer and then refreshes the list. The object can be destroyed during a wait, so
 * coroutines that touch members afterwards hold a QPointer and test it first.
 */
#include "backoffice/documents/document_book.h"

#include "backoffice/messages/messages.h"
#include "base/detached_task.h"
#include "i18n/error_text.h"

namespace documents {

namespace {

// An answer that isn't an object, or a count that is missing or not a number, gives 0.
long long countOf(const Json& answer) {
    const Json count = answer.is_object() ? answer.value("count", Json(0)) : Json(0);
    return count.is_number() ? count.get<long long>() : 0;
}

}  // namespace

DocumentBook::DocumentBook(backoffice::Link& link, std::function<QDate()> today, QObject* parent)
    : QObject(parent), m_link(link), m_today(std::move(today)) {}

// Going offline only records the state and leaves the loaded list in place. Repeating the same
// state does nothing, so it can't start a second load.
void DocumentBook::setOnline(bool online) {
    if (online == m_online) return;
    m_online = online;
    if (online) startDetached(quietReload(QPointer<DocumentBook>(this)), "DocumentBook::reload");
}

void DocumentBook::setFilter(const Filter& filter) {
    if (filter == m_filter) return;
    // A change of search text alone is left out, so the open document stays while the user types.
    const bool closes = filter.tab != m_filter.tab || filter.state != m_filter.state || filter.period != m_filter.period;
    m_filter = filter;
    if (closes) close();
    // While offline the filter is only stored; setOnline(true) later loads with it.
    if (m_online) startDetached(quietReload(QPointer<DocumentBook>(this)), "DocumentBook::reload");
}

QCoro::Task<void> DocumentBook::quietReload(QPointer<DocumentBook> self) {
    try {
        co_await reloadOf(self);
    } catch (...) {
        // Shown through loadError().
    }
}

QCoro::Task<void> DocumentBook::reload() {
    return reloadOf(QPointer<DocumentBook>(this));
}

QCoro::Task<void> DocumentBook::reloadOf(QPointer<DocumentBook> self) {
    if (!self) co_return;
    // Taking a ticket makes any earlier reload or page request stale, so a slow answer for the old
    // filter can't replace the new list.
    const unsigned ticket = self->m_listTurn.take();
    backoffice::Link& link = self->m_link;
    const Filter filter = self->m_filter;
    // This is a counter because loads can overlap: with two running, the first to finish leaves 1
    // and loading() stays true.
    ++self->m_loading;
    emit self->listChanged();
    // The list and the drafts count go at once.
    auto listCall = link.call(link.api().invoices(requestFilter(filter, self->m_today())));
    auto draftsCall = link.call(link.api().invoices(draftsFilter(filter)));
    Json list, drafts;
    QString error;
    try {
        list = co_await std::move(listCall);
        drafts = co_await std::move(draftsCall);
    } catch (...) {
        // A failure of either call lands here, and then neither answer is used: the previous list
        // and both counts stay beside the error.
        error = i18n::errorText(std::current_exception());
    }
    if (!self) co_return;
    --self->m_loading;
    if (self->m_listTurn.isLatest(ticket)) {
        self->m_loadError = error;
        if (error.isEmpty()) {
            self->m_list = list.value("invoices", Json::array());
            if (!self->m_list.is_array()) self->m_list = Json::array();
            self->m_count = countOf(list);
            self->m_drafts = countOf(drafts);
        }
    }
    // Sent for a stale load too, because the loading count has changed even when the list hasn't.
    emit self->listChanged();
}

// Asks for the page after the rows already held: with 30 loaded, the offset is 30. Unlike a
// reload, a failure is thrown to the caller and m_loadError is left alone.
QCoro::Task<void> DocumentBook::more() {
    QPointer<DocumentBook> self(this);
    const unsigned ticket = m_listTurn.take();
    backoffice::Link& link = m_link;
    ++m_loading;
    Json answer;
    try {
        answer = co_await link.call(link.api().invoices(
            requestFilter(m_filter, m_today(), kPage, static_cast<int>(m_list.size()))));
    } catch (...) {
        if (self) {
            // The count has to drop on this path as well, or loading() would stay true after a
            // failed page.
            --self->m_loading;
            emit self->listChanged();
        }
        throw;
    }
    if (!self) co_return;
    --m_loading;
    if (m_listTurn.isLatest(ticket)) {
        m_list = messages::appendPage(m_list, answer.value("invoices", Json::array()));
        m_count = countOf(answer);
    }
    emit listChanged();
}

// The old document is cleared and announced before the read starts, so the detail never shows it
// under the new id. An empty id clears the detail without a request.
void DocumentBook::open(const std::string& id) {
    const unsigned ticket = m_detailTurn.take();
    m_current = id;
    m_document = nullptr;
    emit detailChanged();
    if (!id.empty()) startDetached(readDocument(QPointer<DocumentBook>(this), id, ticket), "DocumentBook::read");
}

void DocumentBook::close() {
    m_detailTurn.forget();
    // With nothing open there is nothing to clear, so no signal is sent.
    if (m_current.empty() && m_document.is_null()) return;
    m_current.clear();
    m_document = nullptr;
    emit detailChanged();
}

QCoro::Task<void> DocumentBook::readDocument(QPointer<DocumentBook> self, std::string id, unsigned ticket) {
    backoffice::Link& link = self->m_link;
    const Json doc = co_await link.call(link.api().invoice(id));
    if (!self || !self->m_detailTurn.isLatest(ticket)) co_return;
    self->m_document = doc;
    emit self->detailChanged();
}

QCoro::Task<void> DocumentBook::moveTo(QPointer<DocumentBook> self, Json answer) {
    if (!self || !answer.is_object()) co_return;
    // The detail shows the answer, the list selects it and loads again.
    self->m_detailTurn.take();
    self->m_current = answer.value("id", std::string());
    self->m_document = answer;
    emit self->detailChanged();
    // The action has already succeeded by now, so a failed refresh shows in loadError() and is not
    // thrown as if the action had failed.
    co_await quietReload(self);
}

QCoro::Task<void> DocumentBook::issue() {
    QPointer<DocumentBook> self(this);
    // The id is copied before the wait, and afterwards moveTo goes by the answer's own id, so the
    // detail can switch to a different document.
    const std::string id = m_current;
    const Json answer = co_await m_link.call(m_link.api().issueInvoice(id));
    co_await moveTo(self, answer);
}

QCoro::Task<void> DocumentBook::convert() {
    QPointer<DocumentBook> self(this);
    const std::string id = m_current;
    const Json answer = co_await m_link.call(m_link.api().convertQuote(id));
    co_await moveTo(self, answer);
}

// Changes neither the list nor the detail. An answer without a text email gives an empty string.
QCoro::Task<QString> DocumentBook::email() {
    const Json answer = co_await m_link.call(m_link.api().emailInvoice(m_current));
    const Json email = answer.is_object() ? answer.value("email", Json()) : Json();
    co_return email.is_string() ? QString::fromStdString(email.get<std::string>()) : QString();
}

QCoro::Task<QString> DocumentBook::pdf(QString folder) {
    const Json answer = co_await m_link.call(m_link.api().invoicePdf(m_current));
    co_return co_await savePdf(answer, folder);
}

}  // namespace documents
