/*
 * Draws one conversation as a column of bubbles and handles its attachments. Each call of show()
 * rebuilds the column through bubble() and attachmentWidget(), so no bubble widget can be relied
 * on past the next call, while fetched pictures are kept by attachment id as long as the
 * conversation stays the same. The two coroutines get their bytes over the link and may resume
 * after the bubbles were rebuilt, another conversation was opened or the pane was destroyed. They
 * therefore check what still exists before touching it, and fetchPicture() also compares its
 * conversation with the one show() last stored.
 */
#include "ui/backoffice/messages/thread_pane.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "backoffice/link.h"
#include "backoffice/messages/messages.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// Reads a string member without ever throwing: a value that is no object, a missing member and a
// member of another type, such as a null name, all give an empty string. The callers rely on this
// and test for empty text only.
QString text(const Json& value, const char* member) {
    if (!value.is_object()) return {};
    const auto found = value.find(member);
    return found != value.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// Thumbnail width. The height is taken as three quarters of it, so a picture button is 3 touch
// targets wide and about 2.25 high.
constexpr int kThumbnail = theme::kTouchTarget * 3;

}  // namespace

// Builds the fixed frame once. The button and hint texts are left to show(), which sets them on
// every call and so follows a change of language.
ThreadPane::ThreadPane(backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_link(link),
      m_downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)) {
    setObjectName(QStringLiteral("messagesThread"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace8);
    m_name = ui::makeLabel(QStringLiteral("messagesThreadName"), theme::sectionTitleStyle(), this, Qt::PlainText);
    m_subject = ui::makeLabel(QStringLiteral("messagesThreadSubject"), bo::noteStyle(), this, Qt::PlainText);
    m_pick = ui::makeLabel(QStringLiteral("messagesPick"),
                           theme::sheet(QStringLiteral("font-size: @fontLead; color: @muted;")), this, Qt::PlainText);
    m_pick->setAlignment(Qt::AlignCenter);
    m_older = ui::makeButton(QStringLiteral("messagesOlder"), theme::choiceButtonStyle(), this);
    connect(m_older, &QPushButton::clicked, this, &ThreadPane::olderRequested);
    column->addWidget(m_name);
    column->addWidget(m_subject);
    // The hint and the scroll area both have stretch 1, but show() makes just one of them visible,
    // and that one takes the free height.
    column->addWidget(m_pick, 1);
    column->addWidget(m_older, 0, Qt::AlignHCenter);
    const ui::ScrollingColumn scroll = ui::scrollingColumn(this, theme::kSpace8, theme::kSpace10);
    m_scroll = scroll.area;
    m_scroll->setObjectName(QStringLiteral("messagesThreadScroll"));
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_column = scroll.column;
    // This stretch stays the last item of the column. It pushes the bubbles of a short thread to
    // the top, and show() inserts in front of it.
    m_column->addStretch(1);
    column->addWidget(m_scroll, 1);
    // The picture full size over the pane; touching it closes it.
    m_full = ui::makeButton(QStringLiteral("messagesFullPicture"),
                            theme::sheet(QStringLiteral("QPushButton { background: @scrim; border: none; }")), this);
    // The button is not in the layout, since it has to cover the other widgets. Its geometry is
    // set by hand in resizeEvent() and showFull().
    m_full->hide();
    connect(m_full, &QPushButton::clicked, m_full, &QWidget::hide);
}

void ThreadPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_full->setGeometry(rect());
}

void ThreadPane::setOlderEnabled(bool enabled) {
    m_older->setEnabled(enabled);
}

// Rebuilds the pane for the given thread. An empty conversation id means that none is open: the
// hint is shown and the header, the messages and the older button are hidden.
void ThreadPane::show(const messages::Thread& thread) {
    const QString lang = i18n::currentLanguage();
    // A repeated call for the same conversation, for example after older messages were loaded,
    // keeps the pictures, so the new bubbles get their thumbnails without another fetch.
    if (thread.conversationId != m_conversation) {
        m_pictures.clear();  // what was fetched for another conversation is let go
        m_full->hide();
    }
    // Stored before the bubbles are built, because building them starts fetches that compare
    // against this id when they resume.
    m_conversation = thread.conversationId;
    const bool open = !thread.conversationId.empty();
    m_pick->setText(i18n::t("messages.pick"));
    m_pick->setVisible(!open);
    m_name->setVisible(open);
    m_subject->setVisible(open);
    m_scroll->setVisible(open);
    m_name->setText(messages::customerName(thread.conversation, lang));
    m_subject->setText(messages::subject(thread.conversation, lang));
    m_older->setText(i18n::t("messages.older"));
    m_older->setVisible(open && thread.hasMore);

    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Has to be measured before the old bubbles go, as removing them changes the scroll range. A
    // few pixels short of the end still count as the end, and so does an empty column, where value
    // and maximum are both 0.
    const bool atEnd = bar->value() >= bar->maximum() - theme::kSpace4;
    // The 1 spares the stretch at the end of the column.
    ui::discardLeadingItems(m_column, 1);
    int at = 0;
    if (thread.messages.is_array()) {
        // Counting up from 0 keeps the order of the array from top to bottom, with the stretch
        // still behind the last message.
        for (const Json& message : thread.messages) m_column->insertWidget(at++, bubble(message, thread.conversationId));
    }
    // The newest message stays in sight when it already was.
    if (atEnd) QTimer::singleShot(0, this, [this] { m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum()); });
}

// Builds the widget for one message: a centred note for the system, otherwise a row with a bubble.
// Any author other than "system" and "customer", a missing one included, is drawn as the store.
QWidget* ThreadPane::bubble(const Json& message, const std::string& conversation) {
    const QString lang = i18n::currentLanguage();
    const QString author = text(message, "author");
    const QDateTime when = QDateTime::fromString(text(message, "created_at"), Qt::ISODateWithMs);
    const QString time = i18n::shortDateTime(when, lang);
    if (author == QLatin1String("system")) {
        const QString key = QStringLiteral("messages.system.") + text(message, "system_code");
        QLabel* note = ui::makeLabel(QStringLiteral("messagesSystem"), bo::noteStyle(), m_scroll->widget(), Qt::PlainText);
        note->setAlignment(Qt::AlignCenter);
        // A system code with a translation is shown in the current language. An unknown or empty
        // code falls back to the body sent with the message.
        note->setText(i18n::hasText(lang, key) && !text(message, "system_code").isEmpty() ? i18n::t(key)
                                                                                          : text(message, "body"));
        return note;
    }
    const bool customer = author == QLatin1String("customer");
    auto* row = ui::makeBox(QStringLiteral("messagesRow"), m_scroll->widget());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* box = ui::makeBox(customer ? QStringLiteral("messagesBubbleCustomer") : QStringLiteral("messagesBubbleStore"), row);
    // Makes the box paint the background from its style sheet. The rule below selects by object
    // name, so the labels inside the box do not inherit it.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(theme::sheet(QStringLiteral("#%1 { background: @%2; border-radius: @radiusM; }")
                                        .arg(box->objectName(), customer ? QStringLiteral("surface") : QStringLiteral("accentSoft"))));
    box->setMaximumWidth(theme::kTouchTarget * 10);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(theme::kSpace12, theme::kSpace8, theme::kSpace12, theme::kSpace8);
    column->setSpacing(theme::kSpace4);
    if (!customer) {
        QLabel* name = ui::makeLabel(QStringLiteral("messagesAuthor"), bo::captionStyle(), box, Qt::PlainText);
        name->setText(text(message, "author_name"));
        column->addWidget(name);
    }
    // Plain text, so markup characters typed in a message appear as they were written.
    QLabel* body = ui::makeLabel(QStringLiteral("messagesBody"),
                                 theme::sheet(QStringLiteral("font-size: @fontBody; color: @ink;")), box, Qt::PlainText);
    body->setText(text(message, "body"));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);
    // value() throws on anything but an object, hence the test before it. The result can still be
    // of another type, such as null, which the array test below skips.
    const Json attachments = message.is_object() ? message.value("attachments", Json::array()) : Json::array();
    if (attachments.is_array()) {
        for (const Json& attachment : attachments) column->addWidget(attachmentWidget(attachment, conversation, box));
    }
    QLabel* stamp = ui::makeLabel(QStringLiteral("messagesTime"), bo::noteStyle(), box, Qt::PlainText);
    stamp->setText(time);
    column->addWidget(stamp);
    // The side of the stretch decides the side of the bubble: customer messages sit at the start
    // of the row, store messages at the end.
    if (customer) {
        line->addWidget(box);
        line->addStretch(1);
    } else {
        line->addStretch(1);
        line->addWidget(box);
    }
    return row;
}

// Builds a thumbnail button for images and a download button for everything else, including
// attachments without a type. The label beside it stays hidden until there is an error or a result
// to tell.
QWidget* ThreadPane::attachmentWidget(const Json& attachment, const std::string& conversation, QWidget* parent) {
    const QString id = text(attachment, "id");
    const QString name = text(attachment, "name");
    auto* holder = ui::makeBox(QStringLiteral("messagesAttachment"), parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    QLabel* note = ui::makeLabel(QStringLiteral("messagesAttachmentNote"), bo::noteStyle(), holder, Qt::PlainText);
    if (text(attachment, "mime").startsWith(QLatin1String("image/"))) {
        // The id is part of the object name because fetchPicture() finds the button again by it.
        auto* picture = ui::makeButton(QStringLiteral("messagesPicture_") + id,
                                       theme::sheet(QStringLiteral("QPushButton { border: @hairline solid @lineSoft;"
                                                                   " border-radius: @radiusS; background: @raised; padding: 0; }")),
                                       holder);
        picture->setFixedSize(kThumbnail, kThumbnail * 3 / 4);
        picture->setIconSize(picture->size());
        picture->setToolTip(name);
        if (m_pictures.contains(id)) {
            picture->setIcon(QIcon(m_pictures.value(id)));
        } else {
            startDetached(fetchPicture(QPointer<ThreadPane>(this), conversation, id.toStdString()), "ThreadPane::fetchPicture");
        }
        // The picture is looked up at the time of the click, so a thumbnail that was still empty
        // when built works once its fetch is done. Before that, a click does nothing.
        connect(picture, &QPushButton::clicked, this, [this, id] {
            if (m_pictures.contains(id)) showFull(m_pictures.value(id));
        });
        line->addWidget(picture);
    } else {
        auto* file = ui::makeButton(QStringLiteral("messagesFile_") + id, theme::choiceButtonStyle(), holder,
                                    QStringLiteral("📄 ") + name);
        file->setToolTip(i18n::t("messages.download"));
        QPointer<QLabel> guarded(note);
        // The conversation and the attachment are captured as copies, since the references end
        // with this call. The label is guarded because a rebuild can delete it while the download
        // runs.
        connect(file, &QPushButton::clicked, this, [this, conversation, attachment, guarded] {
            startDetached(download(QPointer<ThreadPane>(this), conversation, attachment, guarded), "ThreadPane::download");
        });
        line->addWidget(file);
    }
    line->addWidget(note, 1);
    note->hide();
    return holder;
}

// Fetches one image, keeps it and puts it on its button. The strings are taken by value so that
// they live in the coroutine across the wait.
QCoro::Task<void> ThreadPane::fetchPicture(QPointer<ThreadPane> self, std::string conversation, std::string attachment) {
    backoffice::Link& link = self->m_link;
    QByteArray bytes;
    QString error;
    try {
        bytes = co_await link.fetch(link.api().messageAttachment(conversation, attachment));
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    // A picture that arrives after the operator moved on is dropped, so the kept pictures belong
    // to the conversation shown.
    if (!self || self->m_conversation != conversation) co_return;
    const QString id = QString::fromStdString(attachment);
    // Searched only now, after the wait, because show() may have replaced the button that started
    // the fetch.
    auto* button = self->findChild<QPushButton*>(QStringLiteral("messagesPicture_") + id);
    QPixmap picture;
    // Bytes that cannot be read as an image, an empty reply among them, are reported with the
    // network error text.
    if (error.isEmpty() && !picture.loadFromData(bytes)) error = i18n::t("error.network");
    if (!button) co_return;
    if (!error.isEmpty()) {
        // Every attachment has a note of this name, so the search starts at the holder of this
        // button and not at the pane.
        if (auto* note = button->parentWidget()->findChild<QLabel*>(QStringLiteral("messagesAttachmentNote"))) {
            note->setText(error);
            note->show();
        }
        co_return;
    }
    self->m_pictures.insert(id, picture);
    button->setIcon(QIcon(picture));
}

// Fetches a file and writes it to the download folder, then tells the saved path or the error in
// the note. Unlike fetchPicture() it does not compare conversations: opening another thread does
// not stop the saving.
QCoro::Task<void> ThreadPane::download(QPointer<ThreadPane> self, std::string conversation, Json attachment,
                                       QPointer<QLabel> note) {
    backoffice::Link& link = self->m_link;
    QString result;
    try {
        const QByteArray bytes = co_await link.fetch(
            link.api().messageAttachment(conversation, attachment.value("id", std::string())));
        // The folder is a member of the pane, so without the pane nothing is written.
        if (!self) co_return;
        // Saved under its own name, made safe, and never outside the folder.
        QDir().mkpath(self->m_downloads);
        const QString path = messages::freePath(self->m_downloads,
                                      messages::safeFileName(QString::fromStdString(attachment.value("name", std::string()))));
        QFile file(path);
        // The file is written only if it could be opened, and a write of fewer bytes than were
        // fetched counts as a failure.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            result = file.errorString();
        } else {
            result = i18n::t("messages.saved", {{"path", QDir::toNativeSeparators(path)}});
        }
    } catch (...) {
        result = i18n::errorText(std::current_exception());
    }
    // A rebuilt thread has lost this label. The file is already saved by then and only the message
    // is dropped.
    if (!note) co_return;
    note->setText(result);
    note->show();
}

// Fits the picture into the pane less a margin and keeps its proportions: with 600 by 600 of room,
// a picture of 1200 by 800 gets an icon size of 600 by 400.
void ThreadPane::showFull(const QPixmap& picture) {
    const QSize room = size() - QSize(theme::kSpace48, theme::kSpace48);
    m_full->setIcon(QIcon(picture));
    m_full->setIconSize(picture.size().scaled(room, Qt::KeepAspectRatio));
    m_full->setGeometry(rect());
    m_full->raise();
    m_full->show();
}
