/*
 * Connects the inbox with the conversation list, the thread pane and the reply box: user input
 * starts a coroutine that calls m_inbox, and the inbox's signals bring the result back into the
 * widgets. Opening, paging and sending go through m_runner, whose busy state and error feed
 * refresh; reloads after a filter change run detached beside it. refresh derives texts, visibility
 * and enabled states from the present state, so it can be called repeatedly, while refreshList
 * refills the model first. The inbox counts as online only while the view is visible and the
 * engine is online.
 */
#include "ui/backoffice/messages/messages_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/messages/conversation_model.h"
#include "backoffice/messages/inbox.h"
#include "backoffice/messages/messages.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "ui/backoffice/messages/conversation_delegate.h"
#include "ui/backoffice/messages/thread_pane.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

MessagesView::MessagesView(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine) {
    setObjectName(QStringLiteral("view_mensajes"));
    m_inbox = new messages::Inbox(link, this);
    m_runner = new ActionRunner(this);

    auto* column = new QVBoxLayout(this);
    bo::setPageMargins(column);
    m_top = bo::addPageTop(this, column, QStringLiteral("messages"));
    m_error = bo::addErrorNotice(this, column, QStringLiteral("messages"));

    m_body = ui::makeBox(QStringLiteral("messagesBody"), this);
    auto* columns = new QHBoxLayout(m_body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(theme::kSpace14);
    auto* left = ui::makeBox(QStringLiteral("messagesListBox"), m_body);
    left->setFixedWidth(theme::kTouchTarget * 7);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(theme::kSpace8);
    m_search = ui::makeField(QStringLiteral("messagesSearch"), theme::fieldStyle(), left);
    m_search->setClearButtonEnabled(true);
    m_unread = new QCheckBox(left);
    m_unread->setObjectName(QStringLiteral("messagesUnreadOnly"));
    leftColumn->addWidget(m_search);
    leftColumn->addWidget(m_unread);
    m_model = new messages::ConversationModel(this);
    m_list = bo::makeList(QStringLiteral("messagesList"), m_model, left);
    m_list->setItemDelegate(new ConversationDelegate(m_list));
    // The open conversation is marked by the model; the list itself keeps no choice.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    leftColumn->addWidget(m_list, 1);
    m_empty = ui::makeLabel(QStringLiteral("messagesEmpty"), bo::noteStyle(), left, Qt::PlainText);
    leftColumn->addWidget(m_empty);
    m_more = ui::makeButton(QStringLiteral("messagesMore"), theme::choiceButtonStyle(), left);
    leftColumn->addWidget(m_more);
    columns->addWidget(left);

    auto* right = ui::makeBox(QStringLiteral("messagesThreadBox"), m_body);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(theme::kSpace8);
    m_thread = new ThreadPane(link, right);
    rightColumn->addWidget(m_thread, 1);
    m_replyBox = ui::makeBox(QStringLiteral("messagesReplyBox"), right);
    auto* replyLine = new QHBoxLayout(m_replyBox);
    replyLine->setContentsMargins(0, 0, 0, 0);
    m_reply = new QPlainTextEdit(m_replyBox);
    m_reply->setObjectName(QStringLiteral("messagesReply"));
    m_reply->setFixedHeight(theme::kTouchTarget * 2);
    m_reply->setStyleSheet(theme::sheet(QStringLiteral(
        "QPlainTextEdit { font-size: @fontBody; border: @stroke solid @line; border-radius: @radiusM;"
        " background: @surface; padding: @space6; }")));
    m_send = ui::makeButton(QStringLiteral("messagesSend"), bo::primaryButtonStyle(), m_replyBox);
    replyLine->addWidget(m_reply, 1);
    replyLine->addWidget(m_send, 0, Qt::AlignBottom);
    rightColumn->addWidget(m_replyBox);
    m_readOnly = ui::makeLabel(QStringLiteral("messagesReadOnly"), bo::noteStyle(), right, Qt::PlainText);
    rightColumn->addWidget(m_readOnly);
    columns->addWidget(right, 1);
    column->addWidget(m_body, 1);

    // The actions outlive the click that starts them, so the coroutines get a guarded pointer that
    // turns null if the view is destroyed, not a bare this.
    QPointer<MessagesView> self(this);
    connect(m_search, &QLineEdit::textChanged, this, &MessagesView::filterChanged);
    connect(m_unread, &QCheckBox::toggled, this, &MessagesView::filterChanged);
    connect(m_more, &QPushButton::clicked, this, [self] { self->m_runner->run([self] { return more(self); }); });
    connect(m_list, &QListView::clicked, this, [self](const QModelIndex& index) {
        const std::string id = self->m_model->idAt(index.row());
        if (id.empty()) return;
        self->m_runner->run([self, id] { return open(self, id); });
    });
    connect(m_thread, &ThreadPane::olderRequested, this, [self] { self->m_runner->run([self] { return older(self); }); });
    connect(m_send, &QPushButton::clicked, this, [self] {
        const QString text = self->m_reply->toPlainText().trimmed();
        // Id and text are copied at the click. send can then compare what went out with what the
        // field and the inbox hold when the answer arrives.
        const std::string id = self->m_inbox->current();
        if (text.isEmpty() || id.empty()) return;
        self->m_runner->run([self, id, text] { return send(self, id, text); });
    });
    connect(m_reply, &QPlainTextEdit::textChanged, this, [this] {
        // At most 4000 characters, as the platform takes them.
        if (m_reply->toPlainText().size() > messages::kReplyMost) {
            QTextCursor cursor = m_reply->textCursor();
            // setPlainText emits textChanged again from inside this handler. The nested call finds
            // the text within the limit and goes straight to refresh, so this does not recurse
            // further.
            m_reply->setPlainText(m_reply->toPlainText().left(messages::kReplyMost));
            // Replacing the text puts the cursor at the start; without this move, further typing
            // would land in front of the text.
            cursor.movePosition(QTextCursor::End);
            m_reply->setTextCursor(cursor);
        }
        refresh();
    });
    connect(m_inbox, &messages::Inbox::listChanged, this, &MessagesView::refreshList);
    connect(m_inbox, &messages::Inbox::threadChanged, this, [this] {
        m_thread->show(m_inbox->thread());
        refresh();
    });
    connect(m_inbox, &messages::Inbox::markedRead, this, &MessagesView::markedRead);
    connect(&m_engine, &Engine::changed, this, &MessagesView::updateOnline);
    connect(m_runner, &ActionRunner::busyChanged, this, &MessagesView::refresh);
    connect(m_runner, &ActionRunner::errorChanged, this, &MessagesView::refresh);
    // The connections above only react to later changes, so the thread and the list are filled
    // once by hand.
    m_thread->show(m_inbox->thread());
    refreshList();
}

bool MessagesView::busy() const {
    return m_runner->busy();
}

void MessagesView::setRights(const OperatorRights& rights) {
    m_rights = rights;
    refresh();
}

void MessagesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The widget already counts as visible when its show event arrives, so this can put the inbox
    // online again after hideEvent took it offline.
    updateOnline();
}

void MessagesView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing reloads while the view is not on screen.
    m_inbox->setOnline(false);
}

void MessagesView::updateOnline() {
    // Visibility is checked here too, because the engine can report a change while the view is
    // hidden, and that must not undo what hideEvent did.
    m_inbox->setOnline(isVisible() && m_engine.state().online);
    refresh();
}

void MessagesView::filterChanged() {
    m_inbox->setFilter(m_search->text(), m_unread->isChecked());
    // The filter is stored in the inbox even when offline; only the reload is skipped.
    if (!m_engine.state().online) return;
    QPointer<MessagesView> self(this);
    // Runs outside m_runner, so typing in the search field neither marks the view busy nor shows
    // an error when a reload fails.
    startDetached(reload(self), "MessagesView::reload");
}

QCoro::Task<void> MessagesView::reload(QPointer<MessagesView> self) {
    try {
        co_await self->m_inbox->reload();
    } catch (...) {
        // The list stays; the next minute tries again.
    }
}

QCoro::Task<void> MessagesView::more(QPointer<MessagesView> self) {
    co_await self->m_inbox->more();
}

QCoro::Task<void> MessagesView::open(QPointer<MessagesView> self, std::string id) {
    // Both happen before the wait: the row is marked at once, and a draft meant for the previous
    // conversation cannot be sent to the new one.
    self->m_model->setCurrent(id);
    self->m_reply->clear();
    co_await self->m_inbox->open(id);
}

QCoro::Task<void> MessagesView::older(QPointer<MessagesView> self) {
    co_await self->m_inbox->older();
}

QCoro::Task<void> MessagesView::send(QPointer<MessagesView> self, std::string id, QString text) {
    QPointer<messages::Inbox> inbox(self->m_inbox);
    co_await inbox->send(id, text);
    // The view may have been destroyed during the wait, so self must be checked before a member is
    // touched.
    if (!self) co_return;
    // What was typed meanwhile stays; only the text that went is cleared.
    const QString now = self->m_reply->toPlainText();
    // The last argument tells whether the conversation written to is still the open one; if the
    // operator has moved on, the field may hold a draft for another customer.
    const QString after = messages::replyAfterSend(now, text, self->m_inbox->current() == id);
    // Writing back an unchanged text would still reset the cursor and emit textChanged.
    if (after != now) self->m_reply->setPlainText(after);
}

void MessagesView::refreshList() {
    // The language is passed along with the conversations, so a language change has to refill the
    // model as well, not just call refresh.
    m_model->setConversations(m_inbox->list(), i18n::currentLanguage());
    refresh();
}

void MessagesView::refresh() {
    const bool online = m_engine.state().online;
    // Paging and sending are held back while an action runs, so a second click cannot start
    // another beside it.
    const bool free = online && !m_runner->busy();
    m_top.refresh(i18n::t("messages.title"), i18n::t("messages.subtitle"), i18n::t("messages.offline"), !online);
    m_body->setVisible(online);
    bo::showError(m_error, online ? m_runner->error() : QString());
    m_search->setPlaceholderText(i18n::t("messages.search"));
    m_unread->setText(i18n::t("messages.unread_only"));
    // With 45 conversations on the server and 20 loaded, the button offers 25 more. At zero or
    // below it is hidden, as when the list is longer than the last count.
    const long long rest = m_inbox->count() - static_cast<long long>(m_inbox->list().size());
    m_more->setText(i18n::t("messages.more", {{"n", QString::number(std::max(0LL, rest))}}));
    m_more->setVisible(rest > 0);
    m_more->setEnabled(free);
    m_empty->setText(i18n::t("messages.empty"));
    m_empty->setVisible(m_inbox->list().empty());
    m_list->setVisible(!m_inbox->list().empty());
    m_thread->setOlderEnabled(free);
    const bool reply = permission::may(permission::Action::ReplyMessages, m_rights);
    const bool open = !m_inbox->current().empty();
    // With a conversation open, either the reply box or the read-only note shows, depending on the
    // right to reply; with none open, neither does.
    m_replyBox->setVisible(reply && open);
    m_readOnly->setText(i18n::t("messages.read_only"));
    m_readOnly->setVisible(!reply && open);
    m_reply->setPlaceholderText(i18n::t("messages.write"));
    m_send->setText(i18n::t("messages.send"));
    // The ids differ while the inbox's current conversation is not the one whose thread it holds.
    // Sending stays disabled then, so a reply is not written under another customer's messages.
    m_send->setEnabled(free && !m_reply->toPlainText().trimmed().isEmpty() &&
                       m_inbox->thread().conversationId == m_inbox->current());
}

void MessagesView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // Refills the model in the new language and ends in refresh, which sets the labels again;
        // the thread pane is not covered by that and is shown anew.
        refreshList();
        m_thread->show(m_inbox->thread());
    }
    QWidget::changeEvent(event);
}
