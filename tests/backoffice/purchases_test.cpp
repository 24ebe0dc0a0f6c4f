// The purchases view's rules (the request of a filter and its counts, the
// figure buttons, pills, numbers, the payment's body, suppliers' texts), its
// table model, and the books against the demo server: pages that overlap,
// the quick filters across periods, the counts of each tab, a slow answer to
// an older search dropped, paying and unpaying with the server's refusals,
// each action's right, offline, and the supplier book with its search.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "backoffice/purchases/purchase_book.h"
#include "backoffice/purchases/purchase_table.h"
#include "backoffice/purchases/purchases.h"
#include "backoffice/purchases/supplier_book.h"
#include "base/errors.h"
#include "demo_till.h"
#include "direct_link.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "selling/money.h"

namespace {

using purchases::Filter;

// Lets a test spell out only the choices it cares about. The period is the current year unless
// given, and the supplier's name is left empty because only its id is passed.
Filter filterOf(const QString& kind, const QString& quick = {}, const QString& status = {},
                const QString& period = QStringLiteral("year"), const QString& search = {}, const std::string& supplier = {}) {
    Filter f;
    f.kind = kind;
    f.quick = quick;
    f.status = status;
    f.period = period;
    f.search = search;
    f.supplierId = supplier;
    return f;
}

TEST(PurchasesRules, TheListRequestOfAFilter) {
    // A fixed day keeps the expected dates independent of the clock: "year" starts on 2027-01-01
    // and "month" on 2027-03-01.
    const QDate today(2027, 3, 14);
    // Whole requests are compared, so a key sent by mistake fails as surely as a missing one. The
    // search is trimmed, "  PED-3 " becoming "PED-3", and one made only of blanks is not sent.
    struct Case {
        Filter filter;
        Json expected;
    } cases[] = {
        {filterOf("invoice"), {{"kind", "invoice"}, {"from", "2027-01-01"}, {"limit", 30}}},
        {filterOf("order", "", "registered", "month", "  PED-3 ", "sup_1"),
         {{"kind", "order"}, {"status", "registered"}, {"supplier_id", "sup_1"}, {"q", "PED-3"}, {"from", "2027-03-01"}, {"limit", 30}}},
        // A quick filter looks at every period and leaves the status out.
        {filterOf("invoice", "overdue", "draft", "month"), {{"kind", "invoice"}, {"payment", "overdue"}, {"limit", 30}}},
        {filterOf("invoice", "pending", "registered", "year"), {{"kind", "invoice"}, {"payment", "pending"}, {"limit", 30}}},
        {filterOf("invoice", "approval"), {{"kind", "invoice"}, {"approval", "pending"}, {"limit", 30}}},
        // Drafts of any date; "all" sends no date.
        {filterOf("delivery_note", "", "draft", "month"), {{"kind", "delivery_note"}, {"status", "draft"}, {"limit", 30}}},
        {filterOf("return", "", "", "all", "   "), {{"kind", "return"}, {"limit", 30}}},
    };
    for (const Case& c : cases) EXPECT_EQ(purchases::listQuery(c.filter, today), c.expected) << c.expected.dump();
    // Here the page size is 30 and 60 documents are skipped. The first page carries no offset at
    // all, not an offset of zero.
    EXPECT_EQ(purchases::listQuery(filterOf("invoice"), today, 30, 60)["offset"], 60);
    EXPECT_FALSE(purchases::listQuery(filterOf("invoice"), today, 30, 0).contains("offset"));
}

TEST(PurchasesRules, TheCountsAskForTheTabsKindAndSupplierOnly) {
    // Every choice of this filter is set on purpose. Only the kind and the supplier may reach the
    // counts; the status, month, search and quick filter must not narrow them. One row per answer
    // is enough, as the rows themselves are not what is wanted.
    const auto invoice = purchases::countQueries(filterOf("invoice", "overdue", "draft", "month", "x", "sup_9"));
    ASSERT_EQ(invoice.size(), 4u);
    const std::pair<const char*, Json> expected[] = {
        {"pending", {{"kind", "invoice"}, {"limit", 1}, {"supplier_id", "sup_9"}, {"payment", "pending"}}},
        {"overdue", {{"kind", "invoice"}, {"limit", 1}, {"supplier_id", "sup_9"}, {"payment", "overdue"}}},
        {"approval", {{"kind", "invoice"}, {"limit", 1}, {"supplier_id", "sup_9"}, {"approval", "pending"}}},
        {"drafts", {{"kind", "invoice"}, {"limit", 1}, {"supplier_id", "sup_9"}, {"status", "draft"}}},
    };
    // The order of the queries is part of what is checked, together with the name that ties each
    // answer to its figure.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(invoice[i].name, expected[i].first);
        EXPECT_EQ(invoice[i].query, expected[i].second) << expected[i].first;
    }
    // On the other tabs the drafts card is the only count.
    const auto orders = purchases::countQueries(filterOf("order"));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].query, (Json{{"kind", "order"}, {"limit", 1}, {"status", "draft"}}));
}

TEST(PurchasesRules, FigureButtonsSetClearAndLockTheChoices) {
    // The status "registered" and the period "month" are set beforehand to show how the quick
    // filter and the drafts card treat choices already made.
    Filter f = filterOf("invoice", "", "registered", "month");
    // A count of -1 means not known yet and reads as a dash, unlike a true zero.
    EXPECT_EQ(purchases::quickFigure(f, "overdue", -1).value, "—");
    EXPECT_FALSE(purchases::quickFigure(f, "overdue", 0).enabled);  // nothing to show
    EXPECT_TRUE(purchases::quickFigure(f, "overdue", 3).enabled);
    f = purchases::toggledQuick(f, "overdue");
    EXPECT_EQ(f.quick, "overdue");
    EXPECT_TRUE(purchases::quickFigure(f, "overdue", 0).set);
    EXPECT_TRUE(purchases::quickFigure(f, "overdue", 0).enabled);  // the one set can still be cleared
    // While a quick filter is set the list request leaves out status and period, so their choices
    // are locked instead of seeming to have an effect.
    EXPECT_FALSE(purchases::statusChoiceEnabled(f));
    EXPECT_FALSE(purchases::periodChoiceEnabled(f));
    // The toggles return a new filter and leave `f` alone, so both calls start from "overdue": the
    // same name clears it, another name takes its place.
    EXPECT_EQ(purchases::toggledQuick(f, "overdue").quick, "");
    EXPECT_EQ(purchases::toggledQuick(f, "approval").quick, "approval");

    // The drafts card clears the quick filter and switches the status.
    Filter drafts = purchases::toggledDrafts(f);
    EXPECT_EQ(drafts.quick, "");
    EXPECT_EQ(drafts.status, "draft");
    EXPECT_TRUE(purchases::draftsFigure(drafts, 0).set);
    EXPECT_TRUE(purchases::draftsFigure(drafts, 0).enabled);
    EXPECT_FALSE(purchases::draftsFigure(f, 2).set);  // a quick filter is set: not shown as set
    EXPECT_TRUE(purchases::statusChoiceEnabled(drafts));
    // Drafts are listed whatever their date, so the period has no effect and stays locked, while
    // the status can still be changed.
    EXPECT_FALSE(purchases::periodChoiceEnabled(drafts));
    // Pressing the card again empties the status; it does not bring back the "registered" that was
    // chosen before the drafts.
    EXPECT_EQ(purchases::toggledDrafts(drafts).status, "");

    // A new tab keeps only the supplier.
    Filter chosen = filterOf("invoice", "pending", "registered", "all", "abc", "sup_2");
    chosen.supplierName = "Norte";
    const Filter fresh = purchases::freshTab(chosen, "return");
    // The fields in order are kind, quick filter, status, period, search, supplier id and supplier
    // name. The period goes back to "year" though "all" was chosen.
    EXPECT_EQ(fresh, (Filter{"return", "", "", "year", "", "sup_2", "Norte"}));
}

TEST(PurchasesRules, TheStatusPillOfEachState) {
    struct Case {
        Json doc;
        const char* key;
        const char* tone;
    } cases[] = {
        {{{"kind", "invoice"}, {"status", "draft"}, {"approval_status", "pending"}}, "pur.st.approval", "warning"},
        {{{"kind", "order"}, {"status", "draft"}, {"approval_status", "rejected"}}, "pur.st.rejected", "error"},
        {{{"kind", "invoice"}, {"status", "draft"}, {"approval_status", "approved"}}, "inv.status.draft", "grey"},
        {{{"kind", "invoice"}, {"status", "draft"}, {"approval_status", nullptr}}, "inv.status.draft", "grey"},
        {{{"kind", "delivery_note"}, {"status", "registered"}}, "pur.registered", "ok"},
        {{{"kind", "invoice"}, {"status", "registered"}, {"payment_status", "paid"}, {"overdue", true}}, "pur.st.paid", "ok"},
        {{{"kind", "invoice"}, {"status", "registered"}, {"payment_status", "pending"}, {"overdue", true}}, "pur.st.overdue", "error"},
        {{{"kind", "invoice"}, {"status", "registered"}, {"payment_status", "pending"}, {"overdue", false}}, "pur.st.pending", "warning"},
        {{{"kind", "invoice"}, {"status", "registered"}}, "pur.st.pending", "warning"},  // a partial record
    };
    for (const Case& c : cases) {
        const purchases::Pill pill = purchases::statusPill(c.doc);
        EXPECT_EQ(pill.key, c.key) << c.doc.dump();
        EXPECT_EQ(pill.tone, c.tone) << c.doc.dump();
    }
    EXPECT_EQ(purchases::stockPill({{"stock_status", "partial"}}).key, "pur.stock.partial");
    EXPECT_EQ(purchases::stockPill({{"stock_status", "full"}}).tone, "ok");
    // An empty key means there is no stock pill to draw.
    EXPECT_TRUE(purchases::stockPill({{"stock_status", "none"}}).key.isEmpty());
}

TEST(PurchasesRules, NumbersAmountsPaymentAndSupplierTexts) {
    // The document's number leads and the register number goes below it. Without a number, the
    // register number moves up and the lower line is emptied, so it is not shown twice.
    EXPECT_EQ(purchases::numbersOf({{"number", "FP-1"}, {"register_number", "RC-9"}}).below, "RC-9");
    EXPECT_EQ(purchases::numbersOf({{"number", nullptr}, {"register_number", "RC-9"}}).main, "RC-9");
    EXPECT_TRUE(purchases::numbersOf({{"number", nullptr}, {"register_number", "RC-9"}}).below.isEmpty());
    EXPECT_TRUE(purchases::numbersOf(Json::object()).main.isEmpty());
    // Nothing due shows the total, 84.7; anything still due shows that part, 12.5.
    EXPECT_EQ(purchases::shownAmount({{"total", 84.7}, {"amount_due", 0}}), 84.7);
    EXPECT_EQ(purchases::shownAmount({{"total", 84.7}, {"amount_due", 12.5}}), 12.5);
    // The fallback to the creation time gives back the whole timestamp, so code that compares days
    // has to cut it to its first ten characters.
    EXPECT_EQ(purchases::dayOf({{"issue_date", nullptr}, {"created_at", "2027-01-02T10:00:00Z"}}), "2027-01-02T10:00:00Z");

    EXPECT_EQ(purchases::paymentBody(true, "card", QDate(2027, 1, 2)),
              (Json{{"paid", true}, {"paid_at", "2027-01-02"}, {"payment_method", "card"}}));
    EXPECT_EQ(purchases::paymentBody(false), (Json{{"paid", false}}));
    EXPECT_EQ(purchases::paymentMethods().front(), "transfer");
    const Json shown{{"id", "a"}, {"lines", Json::array({{{"id", "l1"}}})}, {"payment_status", "pending"}};
    // The payment's answer is laid over the document on screen: keys it brings replace the old
    // ones, and keys it lacks, such as the lines here, are kept. Lines that do come in the answer
    // win, as the next check shows.
    const Json paid = purchases::afterPayment(shown, {{"id", "a"}, {"payment_status", "paid"}});
    EXPECT_EQ(paid["payment_status"], "paid");
    EXPECT_EQ(paid["lines"], shown["lines"]);
    EXPECT_EQ(purchases::afterPayment(shown, {{"id", "a"}, {"lines", Json::array({{{"id", "l2"}}})}})["lines"][0]["id"], "l2");

    const Json invoice{{"kind", "invoice"}, {"status", "registered"}, {"payment_status", "pending"}};
    // Marking as paid needs three things at once: an invoice, registered, and not yet paid. The
    // two refusals below each break one of them, the status and then the kind.
    EXPECT_TRUE(purchases::mayMarkPaid(invoice));
    EXPECT_FALSE(purchases::mayMarkUnpaid(invoice));
    EXPECT_FALSE(purchases::mayMarkPaid({{"kind", "invoice"}, {"status", "draft"}}));
    EXPECT_FALSE(purchases::mayMarkPaid({{"kind", "order"}, {"status", "registered"}}));
    EXPECT_TRUE(purchases::mayMarkUnpaid({{"kind", "invoice"}, {"status", "registered"}, {"payment_status", "paid"}}));

    EXPECT_EQ(purchases::supplierAddress({{"address_line", "Calle Mayor 1"}, {"postal_code", "28001"}, {"city", "Madrid"}}),
              "Calle Mayor 1, 28001, Madrid");
    // Null and empty parts are dropped together with their comma, so a lone city stands without
    // separators.
    EXPECT_EQ(purchases::supplierAddress({{"address_line", nullptr}, {"postal_code", ""}, {"city", "Blida"}}), "Blida");
    // A phone of blanks counts as missing and gives way to the e-mail; otherwise the phone comes
    // first.
    EXPECT_EQ(purchases::supplierContact({{"phone", "  "}, {"email", "a@b.test"}}), "a@b.test");
    EXPECT_EQ(purchases::supplierContact({{"phone", "+34 1"}, {"email", "a@b.test"}}), "+34 1");
}

TEST(PurchaseTableModel, RowsColumnsAndQuietRefreshes) {
    purchases::PurchaseTable model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The first document has all its fields and the second has nulls for number, register number
    // and supplier, so each column is checked both with its value and with its fallback text.
    const Json list = Json::array({{{"id", "a"}, {"kind", "invoice"}, {"number", "FP-1"}, {"register_number", "RC-1"},
                                    {"issue_date", "2026-12-30"}, {"supplier", {{"name", "Norte"}}}, {"category", "rent"},
                                    {"status", "registered"}, {"payment_status", "paid"}, {"total", 10.5}, {"amount_due", 0},
                                    {"currency_code", "eur"}},
                                   {{"id", "b"}, {"kind", "invoice"}, {"number", nullptr}, {"register_number", nullptr},
                                    {"supplier", nullptr}, {"status", "draft"}, {"total", 3}, {"amount_due", 2}, {"currency_code", "dzd"}}});
    // The flag adds the category column and must be the same for the rows and the headers, or the
    // cells would not line up with their titles.
    model.setRows(purchases::documentRows(list, "es", true), purchases::documentHeaders(true));
    ASSERT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), i18n::t("pur.category"));
    EXPECT_EQ(model.index(0, 0).data().toString(), "FP-1");
    EXPECT_EQ(model.index(0, 0).data(purchases::PurchaseTable::BelowRole).toString(), "RC-1");
    EXPECT_EQ(model.index(0, 3).data().toString(), i18n::translate("es", "pur.cat.rent"));
    EXPECT_EQ(model.index(0, 4).data(purchases::PurchaseTable::ToneRole).toString(), "ok");
    // This invoice has nothing due, so its total is shown. The one in the next row has a total of
    // 3 with 2 due, and shows the 2.
    EXPECT_EQ(model.index(0, 5).data().toString(), selling::formatMoney(10.5, "eur"));
    EXPECT_EQ(model.index(1, 0).data().toString(), i18n::translate("es", "inv.no_number"));
    EXPECT_EQ(model.index(1, 2).data().toString(), i18n::translate("es", "pur.no_supplier"));
    EXPECT_EQ(model.index(1, 5).data().toString(), selling::formatMoney(2, "dzd"));

    // The same list again sends nothing; a longer one inserts at the end.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setRows(purchases::documentRows(list, "es", true), purchases::documentHeaders(true));
    EXPECT_EQ(reset.count() + inserted.count(), 0);
    Json longer = list;
    // Only a few fields are given: the rows must be built from a partial document too.
    longer.push_back({{"id", "c"}, {"kind", "invoice"}, {"status", "draft"}});
    model.setRows(purchases::documentRows(longer, "es", true), purchases::documentHeaders(true));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    model.setCurrent("c");
    // The mark is read from column 1 on purpose: it belongs to the whole row, not just to its
    // first cell.
    EXPECT_TRUE(model.index(2, 1).data(purchases::PurchaseTable::CurrentRole).toBool());
    // Another tab has no category column.
    model.setRows(purchases::documentRows(longer, "es", false), purchases::documentHeaders(false));
    EXPECT_EQ(model.columnCount(), 5);
    // A change of columns cannot be told as inserted rows, so this is the one reset since the
    // spies began.
    EXPECT_EQ(reset.count(), 1);

    // The same table model serves the suppliers; only the rows and headers differ. The trade name
    // takes the lower line, a null tax id reads as a dash, and the e-mail stands in for the
    // missing phone.
    purchases::PurchaseTable suppliers;
    suppliers.setRows(purchases::supplierRows(Json::array({{{"id", "s"}, {"name", "Norte"}, {"trade_name", "DN"}, {"tax_id", nullptr},
                                                            {"city", "Bilbao"}, {"phone", nullptr}, {"email", "x@y.test"}}})),
                      purchases::supplierHeaders());
    EXPECT_EQ(suppliers.index(0, 0).data(purchases::PurchaseTable::BelowRole).toString(), "DN");
    EXPECT_EQ(suppliers.index(0, 1).data().toString(), "—");
    EXPECT_EQ(suppliers.index(0, 3).data().toString(), "x@y.test");
}

// The texts are taken by value because a coroutine keeps its own copy of them while it is
// suspended; references to the caller's temporaries could dangle. The client is only pointed to
// and has to outlive the task.
QCoro::Task<std::string> signIn(api::Client* client, std::string email, std::string password) {
    std::string token = co_await client->login(email, password);
    co_return token;
}

// Turns a call into a status that can be compared. A call that does not throw counts as 200
// whatever success code the server really sent, and an exception other than ApiError passes
// through and fails the test.
int statusOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ApiError& error) {
        return error.status();
    }
    return 200;
}

class PurchaseBookTest : public ::testing::Test {
protected:
    // The client gets functions, not values, for its address, tokens and store. They read the
    // fixture's members when called, so a token stored later is picked up without building the
    // client again.
    PurchaseBookTest()
        : client(&network, api::Settings{[this] { return server.baseUrl(); }, [this] { return token; },
                                          [] { return std::optional<std::string>("sel_es_madrid"); },
                                          [this] { return operatorToken; }}),
          link(client),
          book(link, [] { return QDate::currentDate(); }),
          suppliers(link) {
        // Signing in needs a finished client, so it happens in the body, after the members are
        // built. From here on calls go out with this account's token, and with no operator until a
        // test asks for one.
        token = test::runTask(signIn(&client, "duena@demo.quelvo.test", "Demo-duena-2026"));
    }
    // Waiting for the loading alone is not enough: after typing, a search can still be waiting for
    // its pause with no request running yet.
    bool settled() {
        return test::waitUntil([&] { return !book.loading() && !book.searchPending(); });
    }
    // Repeated ids collapse in a set, so a set as large as the list proves that no document
    // appears twice.
    std::set<std::string> idsOf(const Json& list) {
        std::set<std::string> ids;
        for (const Json& d : list) ids.insert(d["id"].get<std::string>());
        return ids;
    }
    // The person at the till signs in with a PIN: the calls then go with that operator's rights.
    void asOperator(const std::string& member, const std::string& pin) {
        operatorToken = test::runTask(client.operatorLogin(member, pin, "reg_es_1"))["token"].get<std::string>();
    }

    // Members are built in this order and destroyed in reverse. The server, network and tokens
    // come before the client that uses them, the client before the link, and the link before the
    // two books; moving one may leave another with something not yet built or already gone.
    test::DemoServer server;
    QNetworkAccessManager network;
    std::optional<std::string> token;
    std::optional<std::string> operatorToken;
    api::Client client;
    test::DirectLink link;
    purchases::PurchaseBook book;
    purchases::SupplierBook suppliers;
};

TEST_F(PurchaseBookTest, TheInvoiceTabItsCountsAndAMorePageThatOverlaps) {
    // The filter is set while the book is still offline, so the first load, started by going
    // online, already uses it.
    book.setFilter(filterOf("invoice", "", "", "all"));
    book.setOnline(true);
    ASSERT_TRUE(settled());
    ASSERT_EQ(book.list().size(), 30u);
    const long long count = book.count();
    // More than 60 documents guarantee that a full second page exists for the overlap below.
    EXPECT_GT(count, 60);
    const purchases::Counts counts = book.counts();
    EXPECT_GT(counts.pending, 0);
    EXPECT_GT(counts.overdue, 0);
    // Overdue invoices are part of the pending ones, and documents awaiting approval are part of
    // the drafts, hence the two comparisons.
    EXPECT_LT(counts.overdue, counts.pending);
    EXPECT_GT(counts.approval, 0);
    EXPECT_GT(counts.drafts, counts.approval);

    // A new document lands first, so the next page starts with the last one shown.
    test::runTask(book.create("invoice"));
    test::runTask(book.more());
    EXPECT_EQ(book.count(), count + 1);
    // The book shows 30 and asks for the next 30. The new document has pushed all the others one
    // place down, so the last one shown comes again as the first of that page: 30 + 29 new ones
    // make 59.
    EXPECT_EQ(book.list().size(), 59u);
    EXPECT_EQ(idsOf(book.list()).size(), 59u);
}

TEST_F(PurchaseBookTest, TheOverdueQuickFilterListsOverdueInvoicesOfEveryPeriod) {
    book.setFilter(filterOf("invoice", "", "", "month"));
    book.setOnline(true);
    ASSERT_TRUE(settled());
    // The expected number is taken while the tab is on "month". The list must reach the same
    // number after the toggle, which it could not do if the month still narrowed it.
    const long long overdue = book.counts().overdue;
    book.setFilter(purchases::toggledQuick(book.filter(), "overdue"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(book.count(), overdue);
    // Dates in ISO form sort as text in the order of time, so a plain string comparison is enough
    // once a timestamp is cut to its day.
    const QString yearStart = QDate(QDate::currentDate().year(), 1, 1).toString(Qt::ISODate);
    bool older = false;
    for (const Json& d : book.list()) {
        EXPECT_EQ(d["overdue"], true);
        EXPECT_EQ(purchases::statusPill(d).key, "pur.st.overdue");
        older = older || purchases::dayOf(d).left(10) < yearStart;
    }
    EXPECT_TRUE(older) << "an invoice owed since last year is listed";
}

TEST_F(PurchaseBookTest, OnTheOrdersTabOnlyDraftsAreCountedAndTheCountIsTheQuerys) {
    book.setFilter(filterOf("order", "", "", "all"));
    book.setOnline(true);
    ASSERT_TRUE(settled());
    // Figures that were not asked for stay at -1, which the buttons show as a dash, and do not
    // turn into a misleading zero.
    EXPECT_EQ(book.counts().pending, -1);
    EXPECT_EQ(book.counts().overdue, -1);
    EXPECT_EQ(book.counts().approval, -1);
    EXPECT_GT(book.counts().drafts, 0);
    // The orders of all periods fit on one page here, so the count and the rows in hand must
    // agree.
    EXPECT_EQ(book.count(), static_cast<long long>(book.list().size()));
    for (const Json& d : book.list()) EXPECT_EQ(d["kind"], "order");
    book.setFilter(purchases::toggledDrafts(book.filter()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(book.count(), book.counts().drafts);
}

TEST_F(PurchaseBookTest, ASlowAnswerToAnOlderSearchNeverReplacesANewerOne) {
    book.setFilter(filterOf("invoice", "", "", "all"));
    book.setOnline(true);
    ASSERT_TRUE(settled());
    // The list and its four counts of the first search are slow.
    server.setFaults(Json::array({{{"path", "/vendor/purchase-invoices"}, {"method", "GET"}, {"delay_ms", 700}, {"times", 5}}}));
    book.type("Mayorista");
    // Applying at once skips the typing pause. Without it the second text would replace the first
    // before any request left, and there would be no older answer to drop.
    book.applySearch();
    book.type("Norte");
    book.applySearch();
    ASSERT_TRUE(settled());
    ASSERT_FALSE(book.list().empty());
    for (const Json& d : book.list()) EXPECT_NE(d["supplier"]["name"].get<std::string>().find("Norte"), std::string::npos);
    EXPECT_EQ(book.filter().search, "Norte");
}

TEST_F(PurchaseBookTest, MarkingPaidAndUnpaidKeepsTheLinesAndLoadsTheCountsAgain) {
    book.setFilter(filterOf("invoice", "pending"));
    book.setOnline(true);
    ASSERT_TRUE(settled());
    // Kept to compare with the count after paying, one less, and after unpaying, the same again.
    const long long pending = book.counts().pending;
    const std::string id = book.list()[0]["id"];
    book.open(id);
    // Opening only starts the load; the document is not an object until its answer has arrived.
    ASSERT_TRUE(test::waitUntil([&] { return book.document().is_object(); }));
    const Json lines = book.document()["lines"];
    ASSERT_FALSE(lines.empty());
    test::runTask(book.markPaid("card", QDate::currentDate()));
    EXPECT_EQ(book.document()["payment_status"], "paid");
    EXPECT_EQ(book.document()["payment_method"], "card");
    EXPECT_EQ(book.document()["lines"], lines);  // the answer brought none
    EXPECT_EQ(purchases::statusPill(book.document()).key, "pur.st.paid");
    ASSERT_TRUE(settled());
    EXPECT_EQ(book.counts().pending, pending - 1);
    // The paid invoice no longer fits the "pending" filter, yet it stays open in the detail.
    EXPECT_EQ(book.current(), id);
    // Paid already: the server refuses, the detail stays.
    EXPECT_THROW(test::runTask(book.markPaid("cash", QDate::currentDate())), ApiError);
    test::runTask(book.markUnpaid());
    EXPECT_EQ(book.document()["payment_status"], "pending");
    ASSERT_TRUE(settled());
    EXPECT_EQ(book.counts().pending, pending);

    // The server's refusals, each with its status.
    const std::string path = "/vendor/purchase-invoices/" + id + "/payment";
    // Goes straight to the server, past the book and its rules, because the bodies below include
    // some that the purchases view would not build.
    auto pay = [&](Json body, const std::string& target) {
        return server.call("POST", QString::fromStdString(target), body, *token, "sel_es_madrid").status;
    };
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    // A real day in the future is understood but refused, with 422. A day that does not exist, an
    // unknown method or a "paid" that is not a boolean is a malformed request, with 400.
    EXPECT_EQ(pay({{"paid", true}, {"paid_at", tomorrow.toStdString()}, {"payment_method", "cash"}}, path), 422);
    EXPECT_EQ(pay({{"paid", true}, {"paid_at", "2027-02-30"}, {"payment_method", "cash"}}, path), 400);
    EXPECT_EQ(pay({{"paid", true}, {"paid_at", "2026-01-02"}, {"payment_method", "bitcoin"}}, path), 400);
    EXPECT_EQ(pay({{"paid", "yes"}}, path), 400);
    EXPECT_EQ(pay({{"paid", false}}, "/vendor/purchase-invoices/nope/payment"), 404);
    // The order is a registered one, so the 409 is due to its kind and not to its status.
    const Json orders = server.call("GET", "/vendor/purchase-invoices?kind=order&status=registered", nullptr, *token, "sel_es_madrid").body;
    EXPECT_EQ(pay({{"paid", false}}, "/vendor/purchase-invoices/" + orders["purchase_invoices"][0]["id"].get<std::string>() + "/payment"), 409);
    // The reverse case: the kind is right and the body is valid, but a draft cannot be paid yet.
    const Json drafts = server.call("GET", "/vendor/purchase-invoices?kind=invoice&status=draft", nullptr, *token, "sel_es_madrid").body;
    EXPECT_EQ(pay({{"paid", true}, {"paid_at", "2026-01-02"}, {"payment_method", "cash"}},
                  "/vendor/purchase-invoices/" + drafts["purchase_invoices"][0]["id"].get<std::string>() + "/payment"),
              409);
    EXPECT_EQ(server.call("GET", "/vendor/purchase-invoices?kind=bill", nullptr, *token, "sel_es_madrid").status, 400);
    EXPECT_EQ(server.call("POST", "/vendor/purchase-invoices", Json{{"kind", "bill"}}, *token, "sel_es_madrid").status, 400);
}

TEST_F(PurchaseBookTest, ANewDocumentIsAnEmptyDraftOfItsKind) {
    const std::string id = test::runTask(book.create("delivery_note"));
    ASSERT_FALSE(id.empty());
    // The document is read again from the server, which shows that the draft was stored and not
    // only returned by the creation.
    const Json doc = test::runTask(client.purchase(id));
    EXPECT_EQ(doc["kind"], "delivery_note");
    EXPECT_EQ(doc["status"], "draft");
    EXPECT_TRUE(doc["lines"].empty());
    // Someone without "edit" is refused.
    const std::string till = test::runTask(signIn(&client, "caja.madrid@demo.quelvo.test", "Demo-caja-2026"));
    EXPECT_EQ(server.call("POST", "/vendor/purchase-invoices", Json{{"kind", "order"}}, till, "sel_es_madrid").status, 403);
}

TEST_F(PurchaseBookTest, EachCallNeedsItsRight) {
    // Javier may see purchases but change nothing; Núria may not see them.
    asOperator("mem_es_javier", "2468");
    EXPECT_EQ(statusOf([&] { test::runTask(client.purchases(Json{{"kind", "invoice"}})); }), 200);
    EXPECT_EQ(statusOf([&] { test::runTask(client.suppliers(Json::object())); }), 200);
    // A pending invoice is picked while the operator may still read. The same one serves the later
    // operators, and it has to be unpaid for the last step to succeed.
    const Json first = test::runTask(client.purchases(Json{{"kind", "invoice"}, {"payment", "pending"}}))["purchase_invoices"][0];
    EXPECT_EQ(statusOf([&] { test::runTask(client.purchase(first["id"].get<std::string>())); }), 200);
    EXPECT_EQ(statusOf([&] { test::runTask(client.createPurchase("invoice")); }), 403);
    // The body is a valid payment of a payable invoice, so the 403 can only come from the missing
    // right. The refusal leaves the invoice pending.
    EXPECT_EQ(statusOf([&] {
                  test::runTask(client.payPurchase(first["id"].get<std::string>(), purchases::paymentBody(true, "cash", QDate::currentDate())));
              }),
              403);
    asOperator("mem_es_nuria", "1357");
    EXPECT_EQ(statusOf([&] { test::runTask(client.purchases(Json{{"kind", "invoice"}})); }), 403);
    EXPECT_EQ(statusOf([&] { test::runTask(client.suppliers(Json::object())); }), 403);
    // Knowing the id from before does not help: reading a single document needs the right just as
    // the list does.
    EXPECT_EQ(statusOf([&] { test::runTask(client.purchase(first["id"].get<std::string>())); }), 403);
    // Lucía changes them.
    asOperator("mem_es_lucia", "1234");
    // This call really pays the invoice, so it has to remain after the refused attempts, which
    // expect it to be payable.
    EXPECT_EQ(statusOf([&] {
                  test::runTask(client.payPurchase(first["id"].get<std::string>(), purchases::paymentBody(true, "cash", QDate::currentDate())));
              }),
              200);
}

TEST_F(PurchaseBookTest, OfflineNothingLoadsAndWhatIsShownStays) {
    book.setFilter(filterOf("invoice", "", "", "all"));
    book.setOnline(true);
    ASSERT_TRUE(settled());
    const Json shown = book.list();
    ASSERT_FALSE(shown.empty());
    book.setOnline(false);
    // The number is taken after going offline, so any request made by the changes below shows up
    // as a difference.
    const int calls = link.calls;
    book.setFilter(filterOf("return"));
    book.type("x");
    book.applySearch();
    suppliers.type("y");
    suppliers.applySearch();
    // Gives the event loop time to run, so a request that was only queued would still be seen.
    QTest::qWait(50);
    EXPECT_EQ(link.calls, calls);
    EXPECT_EQ(book.list(), shown);
    // Back online, the filter of the moment loads.
    book.setOnline(true);
    ASSERT_TRUE(settled());
    // The list on screen was made of invoices and was not empty, so this fails if the old list is
    // still there after coming back online.
    for (const Json& d : book.list()) EXPECT_EQ(d["kind"], "return");
}

TEST_F(PurchaseBookTest, TheSupplierBookItsSearchAndItsPages) {
    suppliers.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return !suppliers.loading() && !suppliers.list().empty(); }));
    // A supplier page holds 50, so the second one brings the remaining 14 of the 64.
    EXPECT_EQ(suppliers.list().size(), 50u);
    EXPECT_EQ(suppliers.count(), 64);
    test::runTask(suppliers.more());
    EXPECT_EQ(suppliers.list().size(), 64u);
    EXPECT_EQ(idsOf(suppliers.list()).size(), 64u);

    // The search waits for a pause in the typing; a slow older answer is dropped.
    suppliers.type("  bil");
    // Typing alone sends nothing yet: the search is marked as pending, and the text is trimmed by
    // the time it becomes the query.
    EXPECT_TRUE(suppliers.searchPending());
    ASSERT_TRUE(test::waitUntil([&] { return !suppliers.searchPending() && !suppliers.loading(); }));
    EXPECT_EQ(suppliers.query(), "bil");
    ASSERT_EQ(suppliers.list().size(), 1u);
    EXPECT_EQ(suppliers.list()[0]["city"], "Bilbao");
    // A supplier search is one request without counts, so a single delay is enough to hold back
    // "madrid" while "sevilla" is answered.
    server.setFaults(Json::array({{{"path", "/vendor/suppliers"}, {"delay_ms", 600}, {"times", 1}}}));
    suppliers.type("madrid");
    suppliers.applySearch();
    suppliers.type("sevilla");
    suppliers.applySearch();
    ASSERT_TRUE(test::waitUntil([&] { return !suppliers.loading(); }));
    ASSERT_EQ(suppliers.list().size(), 1u);
    EXPECT_EQ(suppliers.list()[0]["city"], "Sevilla");

    suppliers.open(suppliers.list()[0]["id"]);
    EXPECT_EQ(suppliers.current()["city"], "Sevilla");
    suppliers.close();
    // Closing leaves a null, which tells "nothing open" apart from an empty supplier.
    EXPECT_TRUE(suppliers.current().is_null());
}

}  // namespace

namespace {

// Starts its own server with the "dz" data and calls it directly, without the fixture, whose
// client is tied to the Madrid store.
TEST(PurchasesOfTheAlgerianStore, AreInDinarsWithStampDutyAndTheirOwnSuppliers) {
    test::DemoServer server(QStringLiteral("dz"));
    // Signs in over the server's own route and returns the bare token, so that two accounts can be
    // used side by side.
    const auto login = [&](const char* email, const char* password) {
        return server.call("POST", QStringLiteral("/auth/member/emailpass"), Json{{"email", email}, {"password", password}})
            .body["token"]
            .get<std::string>();
    };
    const std::string owner = login("duena@demo.quelvo.test", "Demo-duena-2026");
    const Json invoices = server.call("GET", "/vendor/purchase-invoices?kind=invoice&limit=100", nullptr, owner, "sel_dz_alger").body;
    ASSERT_GT(invoices["count"].get<int>(), 20);
    // Stamp duty is not expected on every invoice, only on at least one, whereas the currency and
    // the id prefix are checked on each.
    bool stamped = false;
    for (const Json& d : invoices["purchase_invoices"]) {
        EXPECT_EQ(d["currency_code"], "dzd");
        EXPECT_EQ(d["id"].get<std::string>().substr(0, 7), "pur_dz_");
        stamped = stamped || d["stamp_duty"].get<double>() > 0;
    }
    EXPECT_TRUE(stamped);
    const Json suppliers = server.call("GET", "/vendor/suppliers", nullptr, owner, "sel_dz_alger").body;
    // Eight suppliers against the 64 of the Madrid store show that each store is given its own
    // book.
    EXPECT_EQ(suppliers["count"], 8);
    // The till's account of El Bahia has no right on purchases.
    const std::string till = login("caisse.alger@demo.quelvo.test", "Demo-caisse-2026");
    // This account is refused the plain list, so what it lacks is the right to read, not just the
    // right to change.
    EXPECT_EQ(server.call("GET", "/vendor/purchase-invoices", nullptr, till, "sel_dz_alger").status, 403);
}

}  // namespace
