// The conversations' rules, and the inbox against the demo server: the list
// beyond 100 keeps what was not reloaded in date order, threads with older
// messages, mark-read, a new customer message in the open thread, replies,
// and a thread answer for a conversation no longer open dropped.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include "backoffice/messages/conversation_model.h"
#include "backoffice/messages/inbox.h"
#include "backoffice/messages/messages.h"
#include "demo_till.h"
#include "direct_link.h"
#include "i18n/i18n.h"
#include "run_task.h"

namespace {

// Language handed to each rule that translates. Expected texts are looked up through
// i18n::translate with the same value, so rewording a translation does not break these tests.
const QString es = QStringLiteral("es");

// The extra fields are merged last, so a key given there replaces the default, for example
// {"unread", 2}. Times are plain strings and are ordered as text.
Json conv(const std::string& id, const std::string& at, Json extra = Json::object()) {
    Json c{{"id", id}, {"customer_name", "Ana"}, {"last_message_at", at}, {"unread", 0}};
    c.update(extra);
    return c;
}

TEST(MessagesRules, SubjectLetterAndName) {
    // With both an order and a product present, the order decides the subject.
    EXPECT_EQ(messages::subject({{"order", {{"display_id", "1004"}}}, {"product", {{"title", "Té"}}}}, es),
              i18n::translate(es, "messages.about_order", {{"n", "1004"}}));
    EXPECT_EQ(messages::subject({{"order", nullptr}, {"product", {{"title", "Té"}}}}, es), "Té");
    EXPECT_EQ(messages::subject({{"order", nullptr}, {"product", nullptr}}, es), i18n::translate(es, "messages.general"));
    // The initial is taken as a whole character and uppercased: "í" is two bytes in UTF-8, so
    // working on bytes would break it.
    EXPECT_EQ(messages::avatarLetter({{"customer_name", "íñigo"}}), "Í");
    EXPECT_EQ(messages::avatarLetter({{"customer_name", nullptr}}), "?");
    // A name made only of spaces counts as no name.
    EXPECT_EQ(messages::customerName({{"customer_name", "  "}}, es), i18n::translate(es, "messages.customer"));
}

TEST(MessagesRules, ListsBeyondAHundredKeepWhatWasNotReloaded) {
    // Newest first: a at 10, b at 09, c at 08. The answer below brings c with a newer time and
    // does not contain b.
    const Json shown = Json::array({conv("a", "2027-01-02T10"), conv("b", "2027-01-02T09"), conv("c", "2027-01-02T08")});
    const Json answer = Json::array({conv("c", "2027-01-02T11"), conv("a", "2027-01-02T10")});
    EXPECT_EQ(messages::mergeList(shown, answer, 100), answer);  // up to 100 the answer is the list
    // With 150 as the target, b stays although the answer lacks it. Conversation c appears once,
    // with the answer's time, which gives c (11), a (10), b (09).
    const Json merged = messages::mergeList(shown, answer, 150);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0]["id"], "c");
    EXPECT_EQ(merged[0]["last_message_at"], "2027-01-02T11");
    EXPECT_EQ(merged[1]["id"], "a");
    EXPECT_EQ(merged[2]["id"], "b");
    // b is already shown, so only d is added at the end: 3 + 1 = 4. The odd time "x" on the
    // repeated b does not disturb the order.
    const Json more = messages::appendPage(shown, Json::array({conv("b", "x"), conv("d", "2027-01-01")}));
    ASSERT_EQ(more.size(), 4u);
    EXPECT_EQ(more[3]["id"], "d");
}

TEST(MessagesRules, ThreadsKeepTheOlderMessagesShownAndTheReplyBoxKeepsNewText) {
    messages::Thread shown;
    shown.conversationId = "c1";
    shown.messages = Json::array({{{"id", "m1"}}, {{"id", "m2"}}, {{"id", "m3"}, {"author", "customer"}}});
    shown.hasMore = true;
    // The answer overlaps what is shown at m3 and adds m4. Its has_more is false while the shown
    // thread's is true, so the merge has to choose between them.
    const Json answer{{"conversation", {{"id", "c1"}}},
                      {"messages", Json::array({{{"id", "m3"}}, {{"id", "m4"}, {"author", "customer"}}})},
                      {"has_more", false}};
    // m1 and m2 come from the shown thread, m3 and m4 from the answer, with m3 counted once: four
    // messages.
    messages::Thread merged = messages::mergeThread(shown, "c1", answer);
    ASSERT_EQ(merged.messages.size(), 4u);
    EXPECT_EQ(merged.messages[0]["id"], "m1");
    EXPECT_TRUE(merged.hasMore);  // older ones kept: what the server said before holds
    // Against the shown thread, m4 is a customer message not seen before. Against the merged
    // thread, which already holds m4, the same answer brings nothing new.
    EXPECT_TRUE(messages::bringsNewCustomerMessage(shown, answer["messages"]));
    EXPECT_FALSE(messages::bringsNewCustomerMessage(merged, answer["messages"]));
    // Another conversation on screen: the answer replaces the thread.
    merged = messages::mergeThread(shown, "c2", answer);
    EXPECT_EQ(merged.messages.size(), 2u);
    EXPECT_FALSE(merged.hasMore);
    // m2 is in both pages and must appear once, so the result is m1, m2.
    EXPECT_EQ(messages::prependOlder(Json::array({{{"id", "m2"}}}), Json::array({{{"id", "m1"}}, {{"id", "m2"}}})).size(), 2u);

    // The arguments are the text now in the box, the text that was sent and whether sending
    // worked. The box is emptied only when sending worked and the text is still the one sent;
    // otherwise what was typed would be lost.
    EXPECT_EQ(messages::replyAfterSend("Hola", "Hola", true), "");
    EXPECT_EQ(messages::replyAfterSend("Hola, y otra cosa", "Hola", true), "Hola, y otra cosa");
    EXPECT_EQ(messages::replyAfterSend("Hola", "Hola", false), "Hola");
}

TEST(MessagesRules, DownloadedNamesNeverLeaveTheirFolder) {
    // Both kinds of slash separate folders and only the last part is kept. Leading dots go,
    // characters such as ":" or a line break become "_", and a name with nothing left becomes
    // "adjunto", as with "carpeta/", whose last part is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"factura.pdf", "factura.pdf"},     {"../../etc/passwd", "passwd"},   {"C:\\Windows\\win.ini", "win.ini"},
        {"..", "adjunto"},                  {"", "adjunto"},                  {".bashrc", "bashrc"},
        {"a:b*c?.txt", "a_b_c_.txt"},       {"nombre\ncon salto.png", "nombre_con salto.png"},
        {"carpeta/", "adjunto"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(messages::safeFileName(QString::fromUtf8(in)), out) << in;
    EXPECT_EQ(messages::safeFileName(QString(300, QLatin1Char('x'))).size(), 120);
}

TEST(MessagesRules, TheModelSaysNothingForAnEqualListAndInsertsAPage) {
    messages::ConversationModel model;
    // Checks the model's signals and indexes while it changes; in Fatal mode an inconsistency ends
    // the test program instead of only being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const Json list = Json::array({conv("a", "2027-01-02T10:00:00Z"), conv("b", "2027-01-02T09:00:00Z")});
    model.setConversations(list, es);
    // The spies are created after the first fill, so its signals are not counted.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setConversations(list, es);
    EXPECT_EQ(reset.count() + changed.count() + inserted.count(), 0);
    Json more = list;
    more.push_back(conv("c", "2027-01-01T09:00:00Z"));
    // The new conversation is the oldest and lands at the end, so one insertion is enough. A reset
    // would make views drop their selection and scroll position.
    model.setConversations(more, es);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    more[1]["unread"] = 2;
    model.setConversations(more, es);
    ASSERT_EQ(changed.count(), 1);
    // The first argument of the first dataChanged is its top left index; row 1 is b, whose unread
    // count was changed.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.index(1).data(messages::ConversationModel::UnreadRole).toLongLong(), 2);
}

// The client is held by pointer across the co_await, so it must outlive the task. The fixture runs
// the task to its end before going on.
QCoro::Task<std::string> signIn(api::Client* client) {
    std::string token = co_await client->login("duena@demo.quelvo.test", "Demo-duena-2026");
    co_return token;
}

class InboxTest : public ::testing::Test {
protected:
    // The settings are lambdas that read the fixture when called, so the token stored by the
    // constructor's body is visible to requests made after sign-in.
    InboxTest()
        : client(&network, api::Settings{[this] { return server.baseUrl(); }, [this] { return token; },
                                          [] { return std::optional<std::string>("sel_es_madrid"); },
                                          [] { return std::optional<std::string>(); }}),
          link(client),
          inbox(link) {
        token = test::runTask(signIn(&client));
    }

    // Members are built in this order and destroyed in reverse. The client uses the network, the
    // link the client and the inbox the link, so each must be declared after what it depends on.
    test::DemoServer server;
    QNetworkAccessManager network;
    std::optional<std::string> token;
    api::Client client;
    test::DirectLink link;
    messages::Inbox inbox;
};

TEST_F(InboxTest, AfterLoadingAHundredAndFiftyARefreshKeepsTheOtherFiftyInDateOrder) {
    test::runTask(inbox.reload());
    EXPECT_EQ(inbox.list().size(), 50u);
    EXPECT_EQ(inbox.count(), 160);
    // Each call adds a page of fifty: 50, 100, 150.
    test::runTask(inbox.more());
    test::runTask(inbox.more());
    ASSERT_EQ(inbox.list().size(), 150u);
    EXPECT_EQ(inbox.target(), 150);
    // A copy, because the reload below changes the inbox's list and the old positions are compared
    // afterwards.
    const Json before = inbox.list();
    // A conversation beyond the newest hundred gets a message and comes first.
    const std::string moved = before[120]["id"];
    ASSERT_EQ(server.call("POST", "/__admin/add-message", Json{{"conversation_id", moved}, {"body", "¿Y mi pedido?"}}).status, 200);
    test::runTask(inbox.reload());
    const Json& after = inbox.list();
    // The moved conversation was already listed at 120, so it changes place without adding a row.
    ASSERT_EQ(after.size(), 150u);
    EXPECT_EQ(after[0]["id"], moved);
    EXPECT_EQ(after[0]["last_message_preview"], "¿Y mi pedido?");
    // Moving row 120 to the top shifts rows 0 to 119 down by one and leaves the later ones, such
    // as 149, where they were.
    EXPECT_EQ(after[149]["id"], before[149]["id"]);  // one of the fifty not reloaded
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_GE(after[i - 1]["last_message_at"].get<std::string>(), after[i]["last_message_at"].get<std::string>()) << i;
    // A new filter starts again at fifty.
    inbox.setFilter(QStringLiteral("  "), true);
    // The filter takes effect through this reload. Its blank search text excludes nothing by
    // itself, and the flag leaves only unread conversations, which may be fewer than fifty.
    test::runTask(inbox.reload());
    EXPECT_LE(inbox.list().size(), 50u);
    for (const Json& c : inbox.list()) EXPECT_GT(c["unread"].get<int>(), 0);
}

TEST_F(InboxTest, ThreadsOlderMessagesMarkReadAndReplies) {
    test::runTask(inbox.reload());
    QSignalSpy read(&inbox, &messages::Inbox::markedRead);
    test::runTask(inbox.open("conv_es_0001"));  // 42 messages, one unread
    EXPECT_EQ(inbox.thread().messages.size(), 20u);
    EXPECT_TRUE(inbox.thread().hasMore);
    EXPECT_EQ(read.count(), 1);
    // The row in the list is updated along with the thread, without reloading the list.
    EXPECT_EQ(inbox.list()[0]["unread"], 0);
    // Pages of twenty: 20, 40, then the last two make 42 and hasMore turns false.
    test::runTask(inbox.older());
    test::runTask(inbox.older());
    EXPECT_EQ(inbox.thread().messages.size(), 42u);
    EXPECT_FALSE(inbox.thread().hasMore);
    EXPECT_EQ(inbox.thread().messages[0]["id"], "conv_es_0001_m001");

    // A new customer message in the open thread: the next refresh shows it,
    // keeps the older ones, and marks the conversation read again.
    server.call("POST", "/__admin/add-message", Json{{"conversation_id", "conv_es_0001"}, {"body", "Hola otra vez"}});
    test::runTask(inbox.reloadThread());
    EXPECT_EQ(inbox.thread().messages.size(), 43u);
    EXPECT_EQ(inbox.thread().messages.back()["body"], "Hola otra vez");
    EXPECT_EQ(read.count(), 2);
    // Asked directly, past the inbox, to show that the server also holds the conversation as read.
    // It comes first because it has just received a message.
    const Json listed = server.call("GET", "/vendor/mensajes?limit=1", nullptr, *token, "sel_es_madrid").body;
    EXPECT_EQ(listed["conversations"][0]["unread"], 0);

    // The text is trimmed before sending, and the sent reply reaches both the thread and the
    // list's preview without a reload.
    test::runTask(inbox.send("conv_es_0001", QStringLiteral("  Sale hoy.  ")));
    EXPECT_EQ(inbox.thread().messages.back()["body"], "Sale hoy.");
    EXPECT_EQ(inbox.list()[0]["last_message_preview"], "Sale hoy.");
}

TEST_F(InboxTest, AThreadAnswerForAConversationNoLongerOpenIsDropped) {
    // Holding back the answer for conversation 2 by 400 ms makes it arrive after the one for
    // conversation 3, which is opened later.
    server.setFaults(Json::array({{{"path", "/vendor/mensajes/conv_es_0002"}, {"method", "GET"}, {"delay_ms", 400}}}));
    // The task starts running as soon as it is created, so its request is under way while the
    // second conversation opens. Waiting for it here would remove the overlap being tested.
    auto first = inbox.open("conv_es_0002");
    test::runTask(inbox.open("conv_es_0003"));
    // Waits for the late answer, so that the checks below run after it had its chance to replace
    // the open thread.
    test::runTask(std::move(first));
    EXPECT_EQ(inbox.current(), "conv_es_0003");
    EXPECT_EQ(inbox.thread().conversationId, "conv_es_0003");
    EXPECT_EQ(inbox.thread().conversation["id"], "conv_es_0003");
}

TEST_F(InboxTest, TheUnreadCounterReadsWhileAllowedAndOnline) {
    messages::UnreadCounter counter(link);
    counter.setOnline(true);
    EXPECT_FALSE(counter.polling());  // no access, no request
    // Taken before access is given, to show that the count came from a new request.
    const int calls = link.calls;
    counter.setEnabled(true);
    ASSERT_TRUE(test::waitUntil([&] { return counter.count() == 32; }));
    EXPECT_GT(link.calls, calls);
    counter.setOnline(false);
    EXPECT_FALSE(counter.polling());
    EXPECT_EQ(counter.count(), 32);  // offline the last value stays
    // Losing access clears the number, unlike going offline, which keeps it.
    counter.setEnabled(false);
    EXPECT_EQ(counter.count(), 0);
}

}  // namespace
