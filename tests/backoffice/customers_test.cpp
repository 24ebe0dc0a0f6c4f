// The customer records' rules (what a save sends, how an address and a
// contact read), the list model, and the book against the demo server:
// pages without repeats, the search after its pause, a slow answer to an
// older search dropped, the credit section and its failures, saves and the
// server's refusals.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <set>

#include "backoffice/customers/customer_book.h"
#include "backoffice/customers/customer_model.h"
#include "backoffice/customers/customers.h"
#include "demo_till.h"
#include "direct_link.h"
#include "run_task.h"

namespace {

// The record mixes real values, two nulls and notes padded with spaces, so the tests below can
// tell a null from an empty text and a trimmed comparison from an exact one. Changing a value here
// changes what several of them expect.
const Json kRecord{{"id", "cus_1"},        {"kind", "individual"},   {"name", "Marta López"},
                   {"tax_id", "12345678Z"}, {"phone", "600 000 000"}, {"email", "marta@correo.test"},
                   {"address_line", nullptr}, {"postal_code", "28001"}, {"city", "Madrid"},
                   {"province", nullptr},   {"notes", " Paga en efectivo "}};

// Each case makes at most one change to a form filled from kRecord and compares the whole body, so
// an extra key fails as surely as a missing one.
TEST(CustomersRules, ASaveSendsOnlyWhatChanged) {
    struct Case {
        const char* what;
        std::function<void(customers::Form&)> change;
        Json expected;
    };
    // Text is compared without its outer spaces: "Paga en efectivo" against the stored " Paga en
    // efectivo " gives an empty body. A field left blank is sent as null, which is how a stored
    // e-mail is cleared; leaving the key out would mean "unchanged".
    const Case cases[] = {
        {"nothing", [](customers::Form&) {}, Json::object()},
        {"the phone", [](customers::Form& f) { f.set("phone", QStringLiteral("611 222 333")); }, {{"phone", "611 222 333"}}},
        {"the e-mail cleared", [](customers::Form& f) { f.set("email", QStringLiteral("   ")); }, {{"email", nullptr}}},
        {"the kind", [](customers::Form& f) { f.kind = QStringLiteral("company"); }, {{"kind", "company"}}},
        {"spaces around the same notes", [](customers::Form& f) { f.set("notes", QStringLiteral("Paga en efectivo")); }, Json::object()},
        {"the name, trimmed", [](customers::Form& f) { f.set("name", QStringLiteral("  Marta López Gil ")); }, {{"name", "Marta López Gil"}}},
        {"a province added", [](customers::Form& f) { f.set("province", QStringLiteral("Madrid")); }, {{"province", "Madrid"}}},
    };
    for (const Case& c : cases) {
        // A new form for every case keeps one case's change out of the next.
        customers::Form form = customers::formFor(kRecord);
        c.change(form);
        EXPECT_EQ(customers::changedBody(kRecord, form), c.expected) << c.what;
    }
}

// A null record stands for a customer not yet created. There is nothing to compare with, so blank
// fields go as null instead of being left out, and the kind starts as "individual".
TEST(CustomersRules, ANewCustomerSendsEveryFieldAndTheKind) {
    customers::Form form = customers::formFor(nullptr);
    EXPECT_EQ(form.kind, "individual");
    for (const char* field : customers::formFields()) EXPECT_TRUE(form.value(field).isEmpty()) << field;
    form.set("name", QStringLiteral("  Ana  "));
    const Json body = customers::changedBody(nullptr, form);
    // The name is trimmed on its way into the body, not in the form: "  Ana  " becomes "Ana". The
    // other nine keys must all be there, eight of them null.
    EXPECT_EQ(body, (Json{{"kind", "individual"}, {"name", "Ana"}, {"tax_id", nullptr}, {"phone", nullptr},
                          {"email", nullptr}, {"address_line", nullptr}, {"postal_code", nullptr},
                          {"city", nullptr}, {"province", nullptr}, {"notes", nullptr}}));
    // An edit form starts from the record, missing values as empty text.
    const customers::Form edit = customers::formFor(kRecord);
    EXPECT_EQ(edit.value("postal_code"), "28001");
    EXPECT_EQ(edit.value("address_line"), "");
}

// An address has up to three parts joined by commas: the street, the postal code with the city,
// and the province. A missing part takes its separator with it.
TEST(CustomersRules, AddressContactAndCountryDetails) {
    // The null street and the null province drop out, leaving the postal code and the city joined
    // by a space.
    EXPECT_EQ(customers::address(kRecord), "28001 Madrid");
    EXPECT_EQ(customers::address({{"address_line", "Calle Mayor 3"}, {"postal_code", "28013"}, {"city", "Madrid"},
                                  {"province", "Madrid"}}),
              "Calle Mayor 3, 28013 Madrid, Madrid");
    EXPECT_EQ(customers::address({{"address_line", "Calle Mayor 3"}, {"province", "Toledo"}}), "Calle Mayor 3, Toledo");
    // A city of spaces counts as missing. With no part left, the address is a dash, not an empty
    // text.
    EXPECT_EQ(customers::address({{"city", "  "}}), "—");
    // This record has both a phone and an e-mail, and the phone wins. The e-mail is the fallback
    // when the phone is null, and a dash stands for neither.
    EXPECT_EQ(customers::contact(kRecord), "600 000 000");
    EXPECT_EQ(customers::contact({{"phone", nullptr}, {"email", "a@b.test"}}), "a@b.test");
    EXPECT_EQ(customers::contact(Json::object()), "—");
    // The keys become upper-case labels, and an empty value is kept as a dash, so both facts are
    // listed. "rc" comes first although "nis" sorts before it alphabetically.
    const auto facts = customers::extraFacts({{"extra", {{"rc", "16/00-1"}, {"nis", ""}}}});
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0], std::make_pair(QStringLiteral("RC"), QStringLiteral("16/00-1")));
    EXPECT_EQ(facts[1].second, "—");
}

TEST(CustomersRules, TheModelSaysNothingForAnEqualListAndInsertsAPage) {
    customers::CustomerModel model;
    // The tester listens to the model's signals and checks its indexes and row counts at each
    // change; in Fatal mode an inconsistency ends the test program. It is attached before the
    // first fill so that it sees that one too, and declared after the model so that it is
    // destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Json list = Json::array({kRecord, {{"id", "cus_2"}, {"name", "Bar El Rincón"}, {"is_active", false}}});
    model.setCustomers(list);
    // The spies are made after the first fill, so their counts start at zero and cover just the
    // calls below.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setCustomers(list);
    EXPECT_EQ(reset.count() + inserted.count(), 0);
    list.push_back({{"id", "cus_3"}, {"name", "Óscar"}});
    // The new list is the old one with a record at its end. The model must report that as one
    // insertion: a reset would make an attached view drop its selection and its scroll position.
    model.setCustomers(list);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(model.index(1).data(customers::CustomerModel::InactiveRole).toBool());
    // The third record has no tax_id at all, and the role still gives a dash to show.
    EXPECT_EQ(model.index(2).data(customers::CustomerModel::TaxIdRole).toString(), "—");
    EXPECT_EQ(model.index(0).data(customers::CustomerModel::ContactRole).toString(), "600 000 000");

    // The record shown beside the list: its row alone is marked, and moving
    // the mark tells the row it leaves and the row it reaches.
    const auto marked = [&] {
        // Every row is read through the role instead of asking the model which id is current, so a
        // mark left behind on an old row would appear as a second number.
        std::vector<int> rows;
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.index(r).data(customers::CustomerModel::CurrentRole).toBool()) rows.push_back(r);
        return rows;
    };
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setCurrent("cus_2");
    EXPECT_EQ(marked(), std::vector<int>{1});
    // No row was marked before, so there is one row to announce.
    EXPECT_EQ(changed.count(), 1);
    model.setCurrent("cus_3");
    EXPECT_EQ(marked(), std::vector<int>{2});
    // The move from row 1 to row 2 adds two signals to the first one, 1 + 2 = 3. This is an ASSERT
    // because the next lines read the second and third signals by position.
    ASSERT_EQ(changed.count(), 3);
    // The first argument of dataChanged is the top-left index of the changed range. The row that
    // loses the mark is announced before the row that gains it.
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(2).at(0).toModelIndex().row(), 2);
    // Marking the current record again sends nothing, so views are not repainted for no change.
    model.setCurrent("cus_3");
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(model.rowOf("cus_3"), 2);
    // An unknown id gives row -1, and a row past the end, such as row 3 of three records, gives an
    // empty id; neither lookup fails.
    EXPECT_EQ(model.rowOf("cus_9"), -1);
    EXPECT_EQ(model.idAt(0), "cus_1");
    EXPECT_EQ(model.idAt(3), "");
    // An empty id takes the mark away from every row.
    model.setCurrent("");
    EXPECT_TRUE(marked().empty());
}

// The strings are taken by value so that the coroutine's frame owns them while login is awaited;
// references to the caller's temporaries could dangle after a suspension. The client is a bare
// pointer and must outlive the task.
QCoro::Task<std::string> signIn(api::Client* client, std::string email, std::string password) {
    std::string token = co_await client->login(email, password);
    co_return token;
}

// Each test gets its own server, client and book, signed in with the owner's account. The book
// sends through a DirectLink, whose calls counter lets the tests say how many requests an action
// made.
class CustomerBookTest : public ::testing::Test {
protected:
    CustomerBookTest()
        : client(&network, api::Settings{[this] { return server.baseUrl(); }, [this] { return token; },
                                          [] { return std::optional<std::string>("sel_es_madrid"); },
                                          [] { return std::optional<std::string>(); }}),
          link(client),
          book(link) {
        // The client reads the token through a lambda at the time of use, so it can be built
        // before there is one. The login itself therefore runs with an empty token, and later
        // requests carry this one.
        token = test::runTask(signIn(&client, "duena@demo.quelvo.test", "Demo-duena-2026"));
    }
    // Both conditions are needed: during the pause after typing, the search is pending but nothing
    // is loading yet, so loading() alone would end the wait too early.
    bool settled() { return test::waitUntil([&] { return !book.loading() && !book.searchPending(); }); }

    // The order of these members matters. The client uses the network, the link uses the client
    // and the book uses the link, so each is built after what it needs and destroyed before it.
    test::DemoServer server;
    QNetworkAccessManager network;
    std::optional<std::string> token;
    api::Client client;
    test::DirectLink link;
    customers::CustomerBook book;
};

TEST_F(CustomerBookTest, PagesOfThirtyWithoutRepeatsAndTheSearchAfterItsPause) {
    book.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return book.list().size() == 30u; }));
    // count() is the number of customers that match on the server, not the 30 loaded so far.
    EXPECT_EQ(book.count(), 520);
    test::runTask(book.more());
    ASSERT_EQ(book.list().size(), 60u);
    // A set drops repeated ids, so 60 distinct ids from 60 records show that the second page
    // starts where the first one ended.
    std::set<std::string> ids;
    for (const Json& c : book.list()) ids.insert(c["id"].get<std::string>());
    EXPECT_EQ(ids.size(), 60u);

    // Typing sends nothing until the pause; the search goes trimmed.
    const int calls = link.calls;
    book.type(QStringLiteral("C0"));
    book.type(QStringLiteral("  C001  "));
    EXPECT_EQ(link.calls, calls);
    ASSERT_TRUE(settled());
    // Two changes of the text lead to one request, for the last text typed.
    EXPECT_EQ(link.calls, calls + 1);
    EXPECT_EQ(book.query(), "C001");
    ASSERT_FALSE(book.list().empty());
    // The whole record is searched as text, because the match may be in any of its fields.
    for (const Json& c : book.list()) EXPECT_NE(c.dump().find("C001"), std::string::npos) << c.dump();
    EXPECT_EQ(book.count(), static_cast<long long>(book.list().size()));
    // The same text again after the pause asks nothing.
    book.type(QStringLiteral("C001 "));
    // "C001 " trims to the query already applied, so settling adds no call.
    ASSERT_TRUE(settled());
    EXPECT_EQ(link.calls, calls + 1);
}

TEST_F(CustomerBookTest, ASlowAnswerToAnOlderSearchNeverReplacesANewerOne) {
    book.setOnline(true);
    ASSERT_TRUE(settled());
    // The delay applies to one request. It is set once the first load has settled, otherwise that
    // load would use it up and the older search would not be slow.
    server.setFaults(Json::array({{{"path", "/vendor/store-customers"}, {"method", "GET"}, {"delay_ms", 600}, {"times", 1}}}));
    book.type(QStringLiteral("Marta"));
    // applySearch() runs the search without waiting for the pause, so "Marta" is already on its
    // way when "Elena" is typed.
    book.applySearch();  // slow
    book.type(QStringLiteral("Elena"));
    book.applySearch();  // quick
    ASSERT_TRUE(test::waitUntil([&] { return !book.loading(); }));
    ASSERT_FALSE(book.list().empty());
    for (const Json& c : book.list()) EXPECT_NE(c["name"].get<std::string>().find("Elena"), std::string::npos);
    EXPECT_EQ(book.query(), "Elena");
}

TEST_F(CustomerBookTest, TheDetailReadsTheRecordAndItsCreditUnlessNotAllowedOrFailing) {
    // This copy is read straight from the server, past the book, and serves as the reference for
    // what the book should show.
    const Json owing = server.call("GET", "/vendor/store-customers/cus_es_0008", nullptr, *token, "sel_es_madrid").body["store_customer"];
    book.setCreditAllowed(true);
    // The name is deliberately not the server's. It shows the passed copy first, and its
    // replacement by the real name tells that the server's record has arrived.
    book.open(Json{{"id", "cus_es_0008"}, {"name", "copia de la lista"}});
    EXPECT_EQ(book.record()["name"], "copia de la lista");  // the list's copy at once
    // The record and the credit come from separate requests that may finish in either order, so
    // the wait covers both.
    ASSERT_TRUE(test::waitUntil([&] { return book.credit().is_object() && book.record()["name"] == owing["name"]; }));
    EXPECT_GT(book.credit()["owed"].get<double>(), 0);
    EXPECT_GT(book.credit()["entries"].size(), 8u);

    // Without the till right the credit is not even asked for.
    book.setCreditAllowed(false);
    int calls = link.calls;
    book.open(owing);
    // One request is the record alone. It is counted as soon as open() returns, so the requests
    // must start inside that call.
    EXPECT_EQ(link.calls, calls + 1);
    // The credit loaded by the earlier open of the same customer must not stay on view.
    EXPECT_TRUE(book.credit().is_null());

    // A credit request that fails only leaves the section out.
    book.setCreditAllowed(true);
    // This fault sets no number of times, so it also covers the test's own credit request below,
    // which has to fail like the book's.
    server.setFaults(Json::array({{{"path", "/vendor/pos/credit/*"}, {"status", 500}}}));
    calls = link.calls;
    book.open(owing);
    // With the right given back, open() asks for the record and the credit, two calls.
    EXPECT_EQ(link.calls, calls + 2);
    EXPECT_THROW(test::runTask(link.call(client.customerCredit("cus_es_0008"))), std::exception);  // answered after
    // Running this second request to its end gives the book's earlier ones time to be answered
    // before its state is checked.
    test::runTask(link.call(client.customer("cus_es_0008")));
    EXPECT_TRUE(book.credit().is_null());
    // The failed credit is not an error of the detail: the record stays on view and no message is
    // set.
    EXPECT_TRUE(book.detailError().isEmpty());
    EXPECT_EQ(book.record()["name"], owing["name"]);

    // A slow read of a record closed meanwhile changes nothing.
    server.setFaults(Json::array({{{"path", "/vendor/store-customers/cus_es_0009"}, {"delay_ms", 300}}}));
    QSignalSpy changed(&book, &customers::CustomerBook::detailChanged);
    book.open(Json{{"id", "cus_es_0009"}});
    book.close();
    test::runTask(link.call(client.customer("cus_es_0009")));  // as slow, asked later
    // Were the late answer applied, it would add a third signal and bring back a record that is no
    // longer open.
    EXPECT_EQ(changed.count(), 2);  // the open and the close only
    EXPECT_TRUE(book.current().empty());
    EXPECT_TRUE(book.record().is_null());
}

// Saves go through the same changedBody as the form, while refusals use bodies written by hand,
// since they test the server's own checks.
TEST_F(CustomerBookTest, SavesAndTheServersRefusals) {
    const Json record = server.call("GET", "/vendor/store-customers/cus_es_0004", nullptr, *token, "sel_es_madrid").body["store_customer"];
    customers::Form form = customers::formFor(record);
    form.set("phone", QStringLiteral("699 123 456"));
    form.set("email", QString());
    QSignalSpy saved(&book, &customers::CustomerBook::saved);
    test::runTask(book.save(record, customers::changedBody(record, form)));
    ASSERT_EQ(saved.count(), 1);
    // After a save the book holds the resulting record: the changed phone, the e-mail cleared to
    // null by an empty text, and the name, which was not sent, as it was.
    EXPECT_EQ(book.record()["phone"], "699 123 456");
    EXPECT_TRUE(book.record()["email"].is_null());
    EXPECT_EQ(book.record()["name"], record["name"]);
    // The record was never opened in this test; saving it is enough to make it the current one.
    EXPECT_EQ(book.current(), "cus_es_0004");

    customers::Form fresh = customers::formFor(nullptr);
    fresh.set("name", QStringLiteral("  Ana  "));
    // With a null record, save() creates a customer instead of changing one.
    test::runTask(book.save(nullptr, customers::changedBody(nullptr, fresh)));
    EXPECT_EQ(book.record()["name"], "Ana");
    EXPECT_EQ(book.record()["kind"], "individual");
    // The new customer is looked up with a separate request, so this checks what the server stored
    // and not just what the book remembers.
    EXPECT_EQ(server.call("GET", "/vendor/store-customers?q=Ana&limit=100", nullptr, *token, "sel_es_madrid").body["count"] > 0, true);

    // A blank name and a name too long are refused by the server as well.
    EXPECT_THROW(test::runTask(book.save(nullptr, Json{{"name", "   "}})), std::exception);
    // The refusal reaches the caller as an exception out of the awaited save.
    EXPECT_THROW(test::runTask(book.save(record, Json{{"name", std::string(301, 'x')}})), std::exception);
    // This request goes past the book so that the exact status can be checked, which the
    // exceptions above do not show.
    EXPECT_EQ(server.call("POST", "/vendor/store-customers", Json{{"name", "X"}, {"notes", std::string(2001, 'n')}},
                          *token, "sel_es_madrid").status, 400);

    // The till's account has no customer area: it may neither list nor create,
    // but with the till right it reads what a customer owes.
    const std::string till = test::runTask(signIn(&client, "caja.madrid@demo.quelvo.test", "Demo-caja-2026"));
    // The till's token is passed by hand to each call. The fixture's token stays the owner's, so
    // the client and the book are not affected by this second login.
    EXPECT_EQ(server.call("GET", "/vendor/store-customers", nullptr, till, "sel_es_madrid").status, 403);
    EXPECT_EQ(server.call("POST", "/vendor/store-customers", Json{{"name", "Ana"}}, till, "sel_es_madrid").status, 403);
    EXPECT_EQ(server.call("GET", "/vendor/pos/credit/cus_es_0008", nullptr, till, "sel_es_madrid").status, 200);
}

}  // namespace
