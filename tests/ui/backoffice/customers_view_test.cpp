// The customers view against the demo server: the list, its count and
// "more", the record beside it with its address, credit and panel link, the
// form creating and changing a record, rights, and offline.
// Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "backoffice/customers/customer_book.h"
#include "backoffice/customers/customer_model.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "ui/backoffice/customers/customer_form.h"
#include "ui/backoffice/customers/customers_view.h"
#include "ui/frame/till_frame.h"

namespace {

// The tests use either the whole frame, with the rights of the signed-in account, or a bare view
// that is given its rights by hand. Both work against the demo server, and as its answers come
// later, most steps wait on a state of the view or its book before they check anything.
class CustomersViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    static void clickRow(CustomersView& view, int row) {
        ASSERT_GE(row, 0);
        const QModelIndex index = view.model()->index(row);
        // The row has to be in sight first, as visualRect of a row scrolled away lies outside the
        // viewport and the click would miss. The viewport gets the click because its coordinates
        // are the ones visualRect uses.
        view.list()->scrollTo(index);
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, view.list()->visualRect(index).center());
    }
    // Each fact of the record has a label named after its key, so "phone" is read from
    // customerFact_phone.
    static QString fact(const CustomersView& view, const char* key) {
        return test::child<QLabel>(view, QStringLiteral("customerFact_") + QLatin1String(key))->text();
    }
    static OperatorRights rightsOf(Json levels) {
        return OperatorRights::fromMember(Json{{"levels", std::move(levels)}, {"is_owner", false}});
    }
};

TEST_F(CustomersViewTest, TheListTheRecordItsCreditAndThePanelLink) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    ASSERT_TRUE(frame.showView("clientes"));
    auto& view = *test::child<CustomersView>(frame, "view_clientes");
    ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 30; }));
    // The count covers all 520 customers while the list holds the first 30, which leaves 520 - 30
    // = 490 for the "more" button.
    EXPECT_EQ(test::child<QLabel>(view, "customersCount")->text(), i18n::t("cus.count", {{"n", "520"}}));
    EXPECT_EQ(test::child<QPushButton>(view, "customersMore")->text(), i18n::t("messages.more", {{"n", "490"}}));

    // The record with a postal code and a town only.
    view.book().open(Json{{"id", "cus_es_0002"}});
    ASSERT_TRUE(test::waitUntil([&] { return view.book().record().contains("city"); }));
    EXPECT_EQ(fact(view, "address"), "28001 Madrid");

    // A record owing from sales on credit: the amount and at most eight entries.
    test::child<QLineEdit>(view, "customersSearch")->setText(QStringLiteral("cliente0008@"));
    // Waits for the searched customer to be in the first row, as the unfiltered list is still
    // there right after typing and a click would open somebody else.
    ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowOf("cus_es_0008") == 0 && !view.busy(); }));
    clickRow(view, 0);
    // The record becomes current before its credit is known, so both are waited for.
    ASSERT_TRUE(test::waitUntil([&] { return view.book().current() == "cus_es_0008" && view.book().credit().is_object(); }));
    EXPECT_TRUE(test::child<QLabel>(view, "customerOwes")->text().startsWith(i18n::t("cus.owes")));
    EXPECT_EQ(view.findChildren<QLabel*>("customerCreditEntry").size(), 8);
    test::screenshot(frame, "customers-detail-es-1366");

    QSignalSpy panel(&frame, &TillFrame::panelRequested);
    auto* link = test::child<QPushButton>(view, "customerPanel");
    EXPECT_EQ(link->text(), i18n::t("cus.more_panel"));
    link->click();
    ASSERT_EQ(panel.count(), 1);
    // The link carries the id of the open record, so the panel opens on the same customer.
    EXPECT_EQ(panel.at(0).at(0).toString(), "store-customers?ficha=cus_es_0008");
    test::child<QPushButton>(view, "inv.close")->click();
    EXPECT_TRUE(view.book().current().empty());
}

TEST_F(CustomersViewTest, ThirtyOneCountedShowThirtyAndOneMore) {
    Engine& e = start();
    EngineLink link(e);
    // One more than a page of 30. The records are created one after another and before the view
    // exists, so its search finds all of them.
    for (int i = 0; i < 31; ++i)
        test::runTask(link.call(link.api().createCustomer(Json{{"name", "Zoila Prueba " + std::to_string(i)}})));
    CustomersView view(e, link);
    view.setRights(rightsOf({{"clientes", "edit"}, {"tpv", "view"}}));
    view.resize(1366, 800);
    view.show();
    // The spaces around the text and its small letters must not matter: the names were stored as
    // "Zoila Prueba" and a number.
    test::child<QLineEdit>(view, "customersSearch")->setText(QStringLiteral(" zoila prueba "));
    ASSERT_TRUE(test::waitUntil([&] { return view.book().count() == 31 && !view.busy(); }));
    EXPECT_EQ(view.model()->rowCount(), 30);
    auto* more = test::child<QPushButton>(view, "customersMore");
    // 31 found less 30 shown leaves 1 on the button; once that one is fetched, the button goes.
    EXPECT_EQ(more->text(), i18n::t("messages.more", {{"n", "1"}}));
    more->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 31 && !view.busy(); }));
    EXPECT_FALSE(more->isVisibleTo(&view));

    // A search that matches nothing says so.
    test::child<QLineEdit>(view, "customersSearch")->setText(QStringLiteral("nadie se llama así"));
    // No rows and no request are not enough, since a search may still be waiting to be sent after
    // typing; searchPending() covers that gap.
    ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 0 && !view.busy() && !view.book().searchPending(); }));
    EXPECT_EQ(test::shownText(view, "customersEmpty"), i18n::t("cus.none"));
}

TEST_F(CustomersViewTest, TheFormCreatesAndChangesARecordAndKeepsItsValuesOnAnError) {
    Engine& e = start();
    EngineLink link(e);
    CustomersView view(e, link);
    view.setRights(rightsOf({{"clientes", "edit"}}));
    view.resize(1366, 800);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 30; }));
    test::child<QPushButton>(view, "customersNew")->click();
    auto* name = test::child<QLineEdit>(view, "customerField_name");
    auto* save = test::child<QPushButton>(view, "customerSave");
    EXPECT_FALSE(save->isEnabled());
    // A name made only of spaces counts as empty, so the button stays off.
    name->setText(QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);  // no name: nothing is sent
    EXPECT_FALSE(view.busy());

    // A refusal keeps the values and shows the error on the form.
    name->setText(QStringLiteral("  Ana  "));
    ASSERT_TRUE(save->isEnabled());
    // The fault applies to one POST only, so the second try below goes through without resetting
    // the server.
    server.setFaults(Json::array({{{"path", "/vendor/store-customers"}, {"method", "POST"}, {"status", 500}, {"times", 1}}}));
    save->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy(); }));
    EXPECT_FALSE(test::shownText(view, "customerFormError").isEmpty());
    // The form keeps the text as it was typed, spaces included; the trimming shows only in the
    // stored record, as "Ana".
    EXPECT_EQ(name->text(), "  Ana  ");
    QTest::keyClick(name, Qt::Key_Return);
    // The fallback is Json() and not a string, so a field that is null simply compares as
    // different; with a string fallback, value() would try to convert the null and throw.
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.book().record().value("name", Json()) == "Ana"; }));
    EXPECT_TRUE(test::child<QWidget>(view, "customerDetail")->isVisibleTo(&view));
    const std::string id = view.book().current();
    ASSERT_FALSE(id.empty());

    // Changing the phone only.
    test::child<QPushButton>(view, "customerEdit")->click();
    EXPECT_EQ(test::child<QLabel>(view, "customerFormTitle")->text(), i18n::t("cus.edit_title"));
    // Changing a record uses the same form and fields as creating one, so the pointers taken
    // earlier still serve. The field starts from the stored name, not from what was typed before.
    EXPECT_EQ(name->text(), "Ana");
    test::child<QLineEdit>(view, "customerField_phone")->setText(QStringLiteral("600 111 222"));
    save->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.book().record().value("phone", Json()) == "600 111 222"; }));
    EXPECT_EQ(fact(view, "phone"), i18n::leftToRightRun(QStringLiteral("600 111 222")));
    // Read back from the server, past the view, to see that saving a new phone has left the name
    // alone.
    const Json stored = test::runTask(link.call(link.api().customer(id)));
    EXPECT_EQ(stored["name"], "Ana");
    EXPECT_EQ(stored["phone"], "600 111 222");
}

TEST_F(CustomersViewTest, RightsDecideTheButtonsAndTheCreditSection) {
    Engine& e = start();
    EngineLink link(e);
    CustomersView view(e, link);
    view.setRights(rightsOf({{"clientes", "view"}}));  // no till right, no edit
    view.resize(1366, 800);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 30; }));
    EXPECT_FALSE(test::child<QPushButton>(view, "customersNew")->isVisibleTo(&view));
    view.book().open(Json{{"id", "cus_es_0008"}});
    // The name starts with "…" until the record arrives, so its going marks the record as loaded.
    ASSERT_TRUE(test::waitUntil([&] { return !test::shownText(view, "customerName").startsWith(QStringLiteral("…")); }));
    test::runTask(link.call(link.api().customerCredit("cus_es_0008")));  // any credit answer would be in by now
    // Looked up with findChild because these widgets must not exist at all without the right, not
    // merely be hidden.
    EXPECT_EQ(view.findChild<QLabel*>("customerOwes"), nullptr);
    EXPECT_EQ(view.findChild<QPushButton*>("customerEdit"), nullptr);
    EXPECT_EQ(test::child<QPushButton>(view, "customerPanel")->text(), i18n::t("cus.open_panel"));
}

TEST_F(CustomersViewTest, OfflineTheViewSaysSoAndItsActionsAreOff) {
    Engine& e = start();
    EngineLink link(e);
    // The connection is cut before the view is made, so it has to start out offline and not just
    // react to a change.
    e.patch([](EngineState& s) { s.online = false; });
    CustomersView view(e, link);
    view.setRights(rightsOf({{"clientes", "edit"}, {"tpv", "view"}}));
    view.resize(1024, 640);
    view.show();
    EXPECT_EQ(test::shownText(view, "customersOffline"), i18n::t("cus.offline"));
    EXPECT_FALSE(test::child<QPushButton>(view, "customersNew")->isEnabled());
    EXPECT_FALSE(view.book().online());
    EXPECT_TRUE(view.book().list().empty());
    // The connection returns: the list loads.
    e.patch([](EngineState& s) { s.online = true; });
    // Nothing asks for the list here: the return of the connection alone has to load it.
    ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 30; }));
    EXPECT_FALSE(test::child<QLabel>(view, "customersOffline")->isVisibleTo(&view));
}

TEST_F(CustomersViewTest, Screens) {
    Engine& e = start();
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        // Each language and size gets a frame of its own, so no open record or form is carried
        // over from the previous picture. A failed ASSERT in here leaves only this lambda.
        TillFrame frame(e);
        frame.resize(size);
        frame.show();
        ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        ASSERT_TRUE(frame.showView("clientes"));
        auto& view = *test::child<CustomersView>(frame, "view_clientes");
        ASSERT_TRUE(test::waitUntil([&] { return view.model()->rowCount() == 30; }));
        view.book().open(view.book().list()[7]);
        // Ends when the credit shows or when nothing is under way, as a customer without debts
        // might never show that label.
        ASSERT_TRUE(test::waitUntil([&] { return view.findChild<QLabel*>("customerOwes") != nullptr || !view.busy(); }));
        test::screenshot(frame, QStringLiteral("customers-%1-%2").arg(lang).arg(size.width()));
        test::child<QPushButton>(view, "customersNew")->click();
        test::screenshot(frame, QStringLiteral("customers-form-%1-%2").arg(lang).arg(size.width()));
    });
}

}  // namespace
