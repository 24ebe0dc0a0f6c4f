#pragma once
// The customer messages ("mensajes"): the conversation list with its search,
// unread filter and "more", the open thread, and the reply box for people
// who may reply. It needs the connection: offline it says so and loads
// nothing.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <string>

#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class ActionRunner;
class Engine;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class ThreadPane;

namespace backoffice {
class Link;
}
namespace messages {
class ConversationModel;
class Inbox;
}  // namespace messages

class MessagesView : public QWidget {
    Q_OBJECT
public:
    MessagesView(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);

    void setRights(const OperatorRights& rights);
    messages::Inbox& inbox() const { return *m_inbox; }
    messages::ConversationModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    ThreadPane* thread() const { return m_thread; }
    bool busy() const;

signals:
    // A conversation was marked read: the unread counter is read again.
    void markedRead();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> reload(QPointer<MessagesView> self);
    static QCoro::Task<void> more(QPointer<MessagesView> self);
    static QCoro::Task<void> open(QPointer<MessagesView> self, std::string id);
    static QCoro::Task<void> older(QPointer<MessagesView> self);
    static QCoro::Task<void> send(QPointer<MessagesView> self, std::string id, QString text);
    void filterChanged();
    void updateOnline();
    void refresh();
    void refreshList();

    Engine& m_engine;
    messages::Inbox* m_inbox;
    messages::ConversationModel* m_model;
    ActionRunner* m_runner;
    OperatorRights m_rights;
    bo::PageTop m_top;
    QLabel* m_error;
    QWidget* m_body;
    QLineEdit* m_search;
    QCheckBox* m_unread;
    QListView* m_list;
    QLabel* m_empty;
    QPushButton* m_more;
    ThreadPane* m_thread;
    QWidget* m_replyBox;
    QPlainTextEdit* m_reply;
    QPushButton* m_send;
    QLabel* m_readOnly;
};
