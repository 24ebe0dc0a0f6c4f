// The customer messages against the demo server: the list and its badge,
// opening a conversation marks it read, pictures shown and files saved under
// a safe name in the downloads folder, a reply typed further while the last
// one is sent is kept, and offline nothing loads.
// Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "backoffice/messages/conversation_model.h"
#include "backoffice/messages/inbox.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "painted_text.h"
#include "screenshot.h"
#include "text_room.h"
#include "ui/backoffice/messages/conversation_delegate.h"
#include "ui/backoffice/view_parts.h"
#include "ui/backoffice/messages/messages_view.h"
#include "ui/backoffice/messages/thread_pane.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

class MessagesViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    static void clickRow(MessagesView& view, int row) {
        const QModelIndex index = view.model()->index(row);
        view.list()->scrollTo(index);
        ASSERT_EQ(view.list()->indexAt(view.list()->visualRect(index).center()).row(), row)
            << view.list()->visualRect(index).x() << "," << view.list()->visualRect(index).y() << " "
            << view.list()->viewport()->width();
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, view.list()->visualRect(index).center());
    }
};

TEST_F(MessagesViewTest, OpeningReadingAttachmentsAndReplies) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    ASSERT_TRUE(test::waitUntil([&] { return test::railBadge(frame, "mensajes") == "32"; }));
    ASSERT_TRUE(frame.showView("mensajes"));
    auto& view = *test::child<MessagesView>(frame, "view_mensajes");
    ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 50; }));
    EXPECT_EQ(test::child<QPushButton>(view, "messagesMore")->text(), i18n::t("messages.more", {{"n", "110"}}));

    // The first conversation is unread: opening it marks it read and the badge goes down.
    clickRow(view, 0);
    ASSERT_TRUE(test::waitUntil([&] { return view.inbox().thread().conversationId == "conv_es_0001" && !view.busy(); }));
    EXPECT_EQ(view.model()->index(0).data(messages::ConversationModel::UnreadRole).toLongLong(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return test::railBadge(frame, "mensajes") == "31"; }));
    EXPECT_TRUE(test::child<QPushButton>(view, "messagesOlder")->isVisibleTo(&view));
    test::screenshot(frame, "messages-es-1366");

    // A reply, and more typed while it goes: what was typed meanwhile is kept.
    auto* reply = test::child<QPlainTextEdit>(view, "messagesReply");
    reply->setPlainText(QStringLiteral("Sale hoy mismo."));
    server.setFaults(Json::array({{{"path", "/vendor/mensajes/conv_es_0001/mensajes"}, {"delay_ms", 300}}}));
    test::child<QPushButton>(view, "messagesSend")->click();
    ASSERT_TRUE(view.busy());
    reply->setPlainText(QStringLiteral("Sale hoy mismo. Y mañana el resto."));
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy(); }));
    EXPECT_EQ(reply->toPlainText(), "Sale hoy mismo. Y mañana el resto.");
    EXPECT_EQ(view.inbox().thread().messages.back()["body"], "Sale hoy mismo.");
    // The same text again is cleared once sent.
    server.setFaults(Json::array());
    reply->setPlainText(QStringLiteral("Gracias."));
    test::child<QPushButton>(view, "messagesSend")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy(); }));
    EXPECT_TRUE(reply->toPlainText().isEmpty());

    // A conversation with a picture (conv_es_0003) and one with a PDF (conv_es_0005).
    QTemporaryDir downloads;
    view.thread()->setDownloadFolder(downloads.path());
    clickRow(view, view.model()->rowOf("conv_es_0003"));
    ASSERT_TRUE(test::waitUntil([&] {
        auto* picture = view.findChild<QPushButton*>("messagesPicture_conv_es_0003_png");
        return picture && !picture->icon().isNull();
    }));
    test::child<QPushButton>(view, "messagesPicture_conv_es_0003_png")->click();
    auto* full = test::child<QPushButton>(view, "messagesFullPicture");
    EXPECT_TRUE(full->isVisible());
    full->click();
    EXPECT_FALSE(full->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy(); }));
    clickRow(view, view.model()->rowOf("conv_es_0005"));
    ASSERT_TRUE(test::waitUntil([&] { return view.findChild<QPushButton*>("messagesFile_conv_es_0005_pdf") != nullptr; }));
    test::child<QPushButton>(view, "messagesFile_conv_es_0005_pdf")->click();
    const QString saved = QDir(downloads.path()).filePath("factura proveedor.pdf");
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(saved); }));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
    const QString where = i18n::t("messages.saved", {{"path", QDir::toNativeSeparators(saved)}});
    ASSERT_TRUE(test::waitUntil([&] {
        for (QLabel* note : view.findChildren<QLabel*>("messagesAttachmentNote"))
            if (note->isVisibleTo(&view) && note->text() == where) return true;
        return false;
    }));
    test::screenshot(frame, "messages-pdf-es-1366");
}

// The list's and the messages' times follow the till's rule for numbers:
// Arabic as written in Algeria, with Latin digits, like every other view.
TEST_F(MessagesViewTest, InArabicTimesHaveLatinDigits) {
    Engine& e = start();
    ui::applyLanguage(QStringLiteral("ar"));
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    ASSERT_TRUE(frame.showView("mensajes"));
    auto& view = *test::child<MessagesView>(frame, "view_mensajes");
    ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 50; }));
    clickRow(view, view.model()->rowOf("conv_es_0003"));
    ASSERT_TRUE(test::waitUntil([&] { return view.inbox().thread().conversationId == "conv_es_0003" && !view.busy(); }));
    const QRegularExpression latin(QStringLiteral("[0-9]")), arabicIndic(QStringLiteral("[\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]"));
    const auto latinDigits = [&](const QString& text) { return text.contains(latin) && !text.contains(arabicIndic); };
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QString time = view.model()->index(row).data(messages::ConversationModel::TimeRole).toString();
        EXPECT_TRUE(latinDigits(time)) << row << " " << time.toStdString();
    }
    const QList<QLabel*> stamps = view.findChildren<QLabel*>("messagesTime");
    ASSERT_FALSE(stamps.isEmpty());
    for (QLabel* stamp : stamps) EXPECT_TRUE(latinDigits(stamp->text())) << stamp->text().toStdString();
}

TEST_F(MessagesViewTest, OfflineNothingLoadsAndTheViewSaysSo) {
    Engine& e = start();
    auto link = std::make_unique<EngineLink>(e);
    e.patch([](EngineState& s) { s.online = false; });
    MessagesView view(e, *link);
    view.resize(1024, 600);
    view.show();
    EXPECT_TRUE(test::child<QLabel>(view, "messagesOffline")->isVisibleTo(&view));
    EXPECT_FALSE(test::child<QWidget>(view, "messagesBody")->isVisibleTo(&view));
    EXPECT_TRUE(view.inbox().list().empty());
    EXPECT_FALSE(view.inbox().online());
}

// A long time ("02/01/2027 16:30" in French) shortens only the name beside
// it; the subject (the order's number) and the preview give room only to the
// pills under the time.
TEST(ConversationDelegateTest, TheTimeShortensTheNameAndThePillsTheLinesUnderIt) {
    struct Case {
        int texts, time, pills;
        std::array<int, 3> widths;
    };
    const int gap = theme::kSpace10;
    const Case cases[] = {
        {240, 117, 0, {240 - 117 - gap, 240, 240}},
        {240, 60, 30, {240 - 60 - gap, 240 - 30 - gap, 240 - 30 - gap}},
        {240, 40, 90, {240 - 40 - gap, 240 - 90 - gap, 240 - 90 - gap}},  // unread and "Quelvo"
        {50, 117, 0, {0, 50, 50}},  // never less than nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConversationDelegate::lineWidths(c.texts, c.time, c.pills), c.widths) << c.texts << " " << c.time << " " << c.pills;
}

// A Spanish preview in the Arabic list, and an Arabic one in a Spanish list,
// read as they do by themselves: the punctuation stays where it was written,
// and a shortened one loses its end.
TEST(ConversationDelegateTest, EachLineReadsInItsOwnDirectionInAListOfEither) {
    QFont font = QApplication::font();
    font.setPixelSize(20);
    const QFontMetrics metrics(font);
    const struct {
        const char* text;
        Qt::LayoutDirection own;  // the direction the text reads in by itself
    } cases[] = {
        {"¿Tenéis la talla M? Gracias.", Qt::LeftToRight},
        {"Bar El Rincón S.L.", Qt::LeftToRight},
        {"(Pedido #1042) llega el lunes, ¿verdad?", Qt::LeftToRight},
        {"وصل الطلب، شكرا!", Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const Qt::LayoutDirection other = c.own == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight;
        for (const int width : {800, metrics.horizontalAdvance(text) * 2 / 3}) {
            const QString shortened = metrics.elidedText(text, Qt::ElideRight, width);
            const QImage itself = test::paintedText(shortened, c.own, font);
            // Unprotected, a line of the other direction moves the punctuation.
            ASSERT_NE(test::paintedText(shortened, other, font), itself) << c.text << " " << width;
            EXPECT_EQ(test::paintedText(bo::elidedInOwnDirection(text, metrics, width), other, font), itself)
                << c.text << " " << width;
        }
    }
}

TEST_F(MessagesViewTest, Screens) {
    Engine& e = start();
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        TillFrame frame(e);
        frame.resize(size);
        frame.show();
        ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        ASSERT_TRUE(frame.showView("mensajes"));
        auto& view = *test::child<MessagesView>(frame, "view_mensajes");
        ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 50; }));
        clickRow(view, view.model()->rowOf("conv_es_0003"));
        ASSERT_TRUE(test::waitUntil([&] { return view.inbox().thread().conversationId == "conv_es_0003" && !view.busy(); }))
            << view.inbox().current() << " busy " << view.busy() << " thread " << view.inbox().thread().conversationId;
        QCoreApplication::processEvents();
        EXPECT_EQ(test::textRoomFaults(view).join('\n'), QString());
        test::screenshot(frame, QStringLiteral("messages-%1-%2").arg(lang).arg(size.width()));
    });
}

}  // namespace
