/*
 * Polls the server for customer conversations and folds the answers into the state the views read.
 * UnreadCounter keeps a single number, while Inbox keeps the list and the open thread, refreshed
 * in that order on each beat. The coroutines are static and hold a QPointer, because the object
 * may be deleted while a call is awaited; each tests it again before touching members. List
 * answers are matched by ticket, thread answers by conversation id, and signals tell the views to
 * read the state again.
 */
#include "backoffice/messages/inbox.h"

#include <QTimer>
#include <algorithm>

#include "base/detached_task.h"

namespace messages {

UnreadCounter::UnreadCounter(backoffice::Link& link, QObject* parent)
    : QObject(parent), m_link(link), m_timer(new QTimer(this)) {
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &UnreadCounter::refresh);
}

bool UnreadCounter::polling() const {
    return m_timer->isActive();
}

void UnreadCounter::setIntervalMs(int ms) {
    m_timer->setInterval(ms);
}

void UnreadCounter::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (!enabled) {
        // Outdates a read still under way. If ticket 4 is awaited, forget() moves the latest to 5
        // and enabling again takes 6, so answer 4 cannot bring back a count from before access was
        // lost.
        m_turn.forget();
        if (m_count != 0) {
            m_count = 0;
            emit changed(0);
        }
    }
    update();
}

void UnreadCounter::setOnline(bool online) {
    if (online == m_online) return;
    m_online = online;
    update();
}

void UnreadCounter::update() {
    if (!(m_enabled && m_online)) {
        m_timer->stop();
        return;
    }
    // A running timer means polling has already begun; going on would restart the interval and
    // send an extra read.
    if (m_timer->isActive()) return;
    m_timer->start();
    refresh();
}

void UnreadCounter::refresh() {
    if (!m_enabled) return;
    startDetached(read(QPointer<UnreadCounter>(this), m_turn.take()), "UnreadCounter::read");
}

QCoro::Task<void> UnreadCounter::read(QPointer<UnreadCounter> self, unsigned ticket) {
    backoffice::Link& link = self->m_link;
    Json answer;
    try {
        answer = co_await link.call(link.api().unreadMessages());
    } catch (...) {
        co_return;  // the last value stays
    }
    if (!self || !self->m_turn.isLatest(ticket) || !self->m_enabled) co_return;
    const long long count = answer.is_number() ? answer.get<long long>() : 0;
    // An unchanged count sends no signal, so most beats can pass without the badge being redrawn.
    if (count == self->m_count) co_return;
    self->m_count = count;
    emit self->changed(count);
}

Inbox::Inbox(backoffice::Link& link, QObject* parent)
    : QObject(parent), m_link(link), m_timer(new QTimer(this)) {
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this,
            [this] { startDetached(beat(QPointer<Inbox>(this)), "Inbox::beat"); });
}

void Inbox::setIntervalMs(int ms) {
    m_timer->setInterval(ms);
}

void Inbox::setOnline(bool online) {
    if (online == m_online) return;
    m_online = online;
    if (!online) {
        m_timer->stop();
        return;
    }
    m_timer->start();
    startDetached(beat(QPointer<Inbox>(this)), "Inbox::beat");
}

// A failed list reload throws past the thread reload, so that beat leaves the thread alone and the
// next one tries both again.
QCoro::Task<void> Inbox::beat(QPointer<Inbox> self) {
    try {
        co_await reloadOf(self);
        if (self && !self->m_current.empty()) co_await threadOf(self, self->m_current);
    } catch (...) {
        // The periodic refresh ignores its failures.
    }
}

// Stores the filter without sending anything; it takes effect with the next reload(). Resetting
// the target also makes a reload started with a larger target drop its answer.
void Inbox::setFilter(const QString& query, bool unreadOnly) {
    m_query = query;
    m_unreadOnly = unreadOnly;
    m_target = kPage;
}

Json Inbox::filterQuery(int limit, int offset) const {
    Json filter{{"limit", limit}, {"offset", offset}, {"unread", m_unreadOnly}};
    const QString q = m_query.trimmed();
    if (!q.isEmpty()) filter["q"] = q.toStdString();
    return filter;
}

bool Inbox::setList(Json list) {
    if (list == m_list) return false;
    m_list = std::move(list);
    emit listChanged();
    return true;
}

QCoro::Task<void> Inbox::reload() {
    return reloadOf(QPointer<Inbox>(this));
}

QCoro::Task<void> Inbox::reloadOf(QPointer<Inbox> self) {
    if (!self) co_return;
    // Reloads and "more" draw from the same tickets, so whichever was asked last wins and the two
    // cannot mix their pages.
    const unsigned ticket = self->m_listTurn.take();
    const int target = self->m_target;
    backoffice::Link& link = self->m_link;
    // A long list is refreshed only in part: with a target of 150 the first 100 are requested, and
    // the merge gets the full target together with the list held so far.
    const Json answer = co_await link.call(link.api().conversations(self->filterQuery(std::min(target, kMostRefreshed), 0)));
    if (!self || !self->m_listTurn.isLatest(ticket) || target != self->m_target) co_return;
    self->takeList(answer);
}

void Inbox::takeList(const Json& answer) {
    const Json count = answer.is_object() ? answer.value("count", Json(0)) : Json(0);
    const bool countChanged = count.is_number() && count.get<long long>() != m_count;
    // The count is stored before the list is set, so a listener of listChanged() reads both new
    // values. A change of the count alone still sends that signal, once.
    if (count.is_number()) m_count = count.get<long long>();
    const Json empty = Json::array();
    const Json& fresh = answer.is_object() && answer.contains("conversations") ? answer["conversations"] : empty;
    const bool listChangedNow = setList(mergeList(m_list, fresh, m_target));
    if (countChanged && !listChangedNow) emit listChanged();
}

QCoro::Task<void> Inbox::more() {
    return moreOf(QPointer<Inbox>(this));
}

QCoro::Task<void> Inbox::moreOf(QPointer<Inbox> self) {
    const unsigned ticket = self->m_listTurn.take();
    backoffice::Link& link = self->m_link;
    // The number of rows held serves as the offset: with 50 shown, the request starts at the
    // fifty-first conversation.
    const int shown = static_cast<int>(self->m_list.size());
    const Json answer = co_await link.call(link.api().conversations(self->filterQuery(kPage, shown)));
    if (!self || !self->m_listTurn.isLatest(ticket)) co_return;
    if (answer.value("count", Json(0)).is_number()) self->m_count = answer["count"].get<long long>();
    Json list = appendPage(self->m_list, answer.value("conversations", Json::array()));
    // Raising the target to the new length lets later reloads cover the added page; it is done
    // before the signal goes out.
    self->m_target = static_cast<int>(list.size());
    self->setList(std::move(list));
}

QCoro::Task<void> Inbox::open(std::string conversationId) {
    return openOf(QPointer<Inbox>(this), std::move(conversationId));
}

QCoro::Task<void> Inbox::openOf(QPointer<Inbox> self, std::string id) {
    // The current id is set before the wait, since threadOf() drops an answer whose id is not
    // current. The emptied thread is announced at once so that the previous conversation's
    // messages leave the screen.
    self->m_current = id;
    self->m_thread = Thread{};
    emit self->threadChanged();
    co_await threadOf(self, id);
    if (!self || self->m_current != id) co_return;
    co_await markRead(self, id);
}

QCoro::Task<void> Inbox::markRead(QPointer<Inbox> self, std::string id) {
    backoffice::Link& link = self->m_link;
    try {
        co_await link.call(link.api().markConversationRead(id));
    } catch (...) {
        // Ignored: the next refresh shows the server's count.
    }
    if (!self) co_return;
    // The change is made in a copy because setList() compares with the held list; editing that
    // list in place would make the two equal and suppress listChanged().
    Json list = self->m_list;
    for (Json& c : list) {
        if (c.is_object() && c.value("id", std::string()) == id) c["unread"] = 0;
    }
    self->setList(std::move(list));
    emit self->markedRead();
}

QCoro::Task<void> Inbox::reloadThread() {
    return threadOf(QPointer<Inbox>(this), m_current);
}

QCoro::Task<void> Inbox::threadOf(QPointer<Inbox> self, std::string id) {
    if (!self || id.empty()) co_return;
    backoffice::Link& link = self->m_link;
    const Json answer = co_await link.call(link.api().conversation(id));
    // Another conversation was opened meanwhile: this answer is not shown.
    if (!self || self->m_current != id) co_return;
    // Taken before the merge replaces the thread. On a thread already shown, a new customer
    // message is marked read straight away, as the person has it open.
    const bool onScreen = self->m_thread.conversationId == id;
    const bool newFromCustomer =
        onScreen && bringsNewCustomerMessage(self->m_thread, answer.value("messages", Json::array()));
    Thread merged = mergeThread(self->m_thread, id, answer);
    // A first load counts as a difference even if its content equals the emptied thread, so the
    // view learns that loading has ended.
    const bool differs = merged.messages != self->m_thread.messages || merged.hasMore != self->m_thread.hasMore ||
                         merged.conversation != self->m_thread.conversation || !onScreen;
    self->m_thread = std::move(merged);
    if (differs) emit self->threadChanged();
    if (newFromCustomer) co_await markRead(self, id);
}

QCoro::Task<void> Inbox::older() {
    return olderOf(QPointer<Inbox>(this));
}

QCoro::Task<void> Inbox::olderOf(QPointer<Inbox> self) {
    const std::string id = self->m_current;
    if (id.empty() || self->m_thread.messages.empty()) co_return;
    const std::string oldest = self->m_thread.messages.front().value("id", std::string());
    backoffice::Link& link = self->m_link;
    const Json answer = co_await link.call(link.api().olderMessages(id, oldest));
    // The thread's own id is tested as well: if another conversation and then this one were opened
    // meanwhile, the current id matches again although the thread may still be empty.
    if (!self || self->m_current != id || self->m_thread.conversationId != id) co_return;
    self->m_thread.messages = prependOlder(self->m_thread.messages, answer.value("messages", Json::array()));
    self->m_thread.hasMore = answer.value("has_more", false) == true;
    emit self->threadChanged();
}

QCoro::Task<void> Inbox::send(std::string conversationId, QString text) {
    return sendOf(QPointer<Inbox>(this), std::move(conversationId), std::move(text));
}

QCoro::Task<void> Inbox::sendOf(QPointer<Inbox> self, std::string id, QString text) {
    backoffice::Link& link = self->m_link;
    const Json message = co_await link.call(link.api().sendMessage(id, text.trimmed().toStdString()));
    if (!self) co_return;
    // A reply's effect on another conversation is dropped.
    if (self->m_current == id && self->m_thread.conversationId == id && message.is_object()) {
        self->m_thread.messages.push_back(message);
        emit self->threadChanged();
    }
    // Runs whether or not the thread is still open, so that the list can show the reply in its
    // conversation's row.
    co_await reloadOf(self);
}

}  // namespace messages
