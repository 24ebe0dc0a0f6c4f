#pragma once
// The store's inbox of customer conversations: the unread counter behind the
// rail's badge, and the inbox of the messages view (the list with its
// search, unread filter and "more", the open thread with its older messages,
// mark-read and replies). Every call goes through the view's link; an answer
// for a conversation no longer open, or to an earlier list request, is
// dropped.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <string>

#include "backoffice/link.h"
#include "backoffice/messages/messages.h"
#include "base/json.h"

class QTimer;

namespace messages {

// The number of conversations with unread messages, read at once and every
// minute while the person may see messages and the till is online; 0 without
// access, the last value offline.
class UnreadCounter : public QObject {
    Q_OBJECT
public:
    explicit UnreadCounter(backoffice::Link& link, QObject* parent = nullptr);
    void setEnabled(bool enabled);
    void setOnline(bool online);
    long long count() const { return m_count; }
    bool enabled() const { return m_enabled; }
    bool polling() const;
    // Reads the counter now (failures are ignored).
    void refresh();
    void setIntervalMs(int ms);

signals:
    void changed(long long count);

private:
    static QCoro::Task<void> read(QPointer<UnreadCounter> self, unsigned ticket);
    void update();

    backoffice::Link& m_link;
    QTimer* m_timer;
    bool m_enabled = false;
    bool m_online = false;
    long long m_count = 0;
    backoffice::Latest m_turn;
};

class Inbox : public QObject {
    Q_OBJECT
public:
    explicit Inbox(backoffice::Link& link, QObject* parent = nullptr);

    // The list and the thread reload every minute while online.
    void setOnline(bool online);
    bool online() const { return m_online; }
    void setIntervalMs(int ms);

    // A new search text or unread filter restarts the list at 50.
    void setFilter(const QString& query, bool unreadOnly);
    // Reloads the list (min(target, 100) conversations).
    QCoro::Task<void> reload();
    // The next 50 conversations.
    QCoro::Task<void> more();
    // Opens a conversation: its thread, then marks it read.
    QCoro::Task<void> open(std::string conversationId);
    // Reloads the open thread.
    QCoro::Task<void> reloadThread();
    // The messages before the oldest shown.
    QCoro::Task<void> older();
    // Posts `text` (trimmed) to conversation `conversationId`; the returned
    // message joins that thread when it is still the one open.
    QCoro::Task<void> send(std::string conversationId, QString text);

    // Takes a list answer ({conversations, count}) as a reload does;
    // reload() ends here, and a benchmark hands an answer in directly.
    void takeList(const Json& answer);

    const Json& list() const { return m_list; }
    long long count() const { return m_count; }
    int target() const { return m_target; }
    const std::string& current() const { return m_current; }
    const Thread& thread() const { return m_thread; }

signals:
    void listChanged();
    void threadChanged();
    // A conversation was marked read: the unread counter should be read again.
    void markedRead();

private:
    static QCoro::Task<void> reloadOf(QPointer<Inbox> self);
    static QCoro::Task<void> moreOf(QPointer<Inbox> self);
    static QCoro::Task<void> openOf(QPointer<Inbox> self, std::string id);
    static QCoro::Task<void> threadOf(QPointer<Inbox> self, std::string id);
    static QCoro::Task<void> markRead(QPointer<Inbox> self, std::string id);
    static QCoro::Task<void> olderOf(QPointer<Inbox> self);
    static QCoro::Task<void> sendOf(QPointer<Inbox> self, std::string id, QString text);
    static QCoro::Task<void> beat(QPointer<Inbox> self);
    Json filterQuery(int limit, int offset) const;
    bool setList(Json list);  // whether it changed

    backoffice::Link& m_link;
    QTimer* m_timer;
    bool m_online = false;
    QString m_query;
    bool m_unreadOnly = false;
    int m_target = kPage;
    Json m_list = Json::array();
    long long m_count = 0;
    backoffice::Latest m_listTurn;
    std::string m_current;
    Thread m_thread;
};

}  // namespace messages
