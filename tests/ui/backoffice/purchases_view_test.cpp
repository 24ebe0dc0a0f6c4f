// The purchases view against the demo server: the figure buttons and the
// choices they lock, a row's detail with the payment form and the answer
// replacing it, a withholding shown as a negative line, the orders tab's
// cards, a choice made while the search waits for its pause, the supplier
// book leading to a supplier's purchases, the rights of each action, a
// failed action, offline, and a load that hangs. Set QUELVO_SCREENSHOTS to a
// folder to keep pictures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "backoffice/purchases/purchase_book.h"
#include "backoffice/purchases/purchase_table.h"
#include "backoffice/purchases/purchases.h"
#include "backoffice/purchases/supplier_book.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "text_room.h"
#include "selling/money.h"
#include "ui/backoffice/purchases/purchases_view.h"
#include "ui/frame/till_frame.h"

namespace {

// Drives a PurchasesView through its named child widgets and checks it from three sides: what the
// widgets show, the state held by view.book(), and the demo server's own answers read with
// server.call. Each test calls start() first, because the session token that direct calls need
// comes from the engine's state. The view then either sits in a TillFrame, reached through open(),
// or stands alone on an EngineLink. Loads run asynchronously, so a press that reads from the
// server is followed by a wait, while changes made within the press itself are checked at once.
class PurchasesViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    // Says only that no work is running now. Where a press must change something, the tests wait
    // for that change together with !busy(), since an idle view could still be the one from before
    // the press.
    static bool settled(PurchasesView& view) {
        return test::waitUntil([&] { return !view.busy(); });
    }
    // Sends a real mouse click, so the view's own handling of a press runs. The scroll comes first
    // because visualRect is in viewport coordinates: for a row scrolled out of sight the click
    // would land outside the viewport. The row must already be loaded.
    static void clickRow(QTableView* table, int row) {
        const QModelIndex index = table->model()->index(row, 1);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
    }
    // Builds a member who is not the owner, so that the levels passed in are what the rights rest
    // on.
    static OperatorRights rightsOf(Json levels) {
        return OperatorRights::fromMember(Json{{"levels", std::move(levels)}, {"is_owner", false}});
    }
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so the signal is sent by hand. The index is a position in the box: 2 in purchasesPeriod is
    // "all".
    static void choose(PurchasesView& view, const char* combo, int index) {
        auto* box = test::child<QComboBox>(view, combo);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The frame on the purchases view, for the owner.
    PurchasesView& open(TillFrame& frame, const QSize& size = QSize(1366, 800)) {
        frame.resize(size);
        frame.show();
        // The rights arrive after the frame is shown, and the view is asked for only once they are
        // known. These checks are EXPECT, not ASSERT, because ASSERT returns without a value and
        // this method must return a reference.
        EXPECT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        EXPECT_TRUE(frame.showView("compras"));
        // The view belongs to the frame, so the reference returned is good only while the caller's
        // frame lives.
        auto& view = *test::child<PurchasesView>(frame, "view_compras");
        EXPECT_TRUE(settled(view));
        return view;
    }
    // The first listed invoice the server marks with `member` set.
    std::string invoiceWith(const char* query, const std::function<bool(const Json&)>& wanted) {
        // Asks the server directly, past the view's filter and period, so the invoice found need
        // not be in the list on screen. At most 100 invoices are looked at, in the server's order;
        // `query` narrows them before `wanted` is tried.
        const Json list = server.call("GET", QStringLiteral("/vendor/purchase-invoices?kind=invoice&limit=100&") + query, nullptr,
                                      engine->state().auth->token, "sel_es_madrid")
                              .body["purchase_invoices"];
        for (const Json& d : list)
            if (wanted(d)) return d["id"];
        // An empty id means that none of the invoices read was wanted.
        return {};
    }
};

// One long walk in which each step starts from what the last one left: filter by a card, open a
// row, pay it, undo the payment, close. The order matters, since the payment is judged by the list
// and the counts before and after it.
TEST_F(PurchasesViewTest, FiguresLockTheChoicesAndARowPaysThroughItsForm) {
    Engine& e = start();
    TillFrame frame(e);
    PurchasesView& view = open(frame);
    EXPECT_EQ(view.tab(), "invoice");
    EXPECT_TRUE(test::child<QWidget>(frame, "rail_compras")->isVisible());
    const long long overdue = view.book().counts().overdue;
    // With nothing overdue, the filtered list and the figure would agree at zero and prove
    // nothing.
    ASSERT_GT(overdue, 0);
    EXPECT_EQ(test::shownText(view, "purchasesFigure_overdueValue"), QString::number(overdue));
    EXPECT_EQ(test::shownText(view, "purchasesFigure_pendingCaption"), i18n::t("pur.to_pay"));
    // isVisibleTo asks whether the card would show if the view did, so the answer does not hang on
    // the window being on screen.
    EXPECT_FALSE(test::child<QWidget>(view, "purchasesFigure_count")->isVisibleTo(&view));

    // The overdue card sets its quick filter: status and period are locked.
    test::child<QAbstractButton>(view, "purchasesFigure_overdue")->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.book().filter().quick == "overdue" && !view.busy(); }));
    // The figure comes from the counts and this number from the filtered list: the card must lead
    // to just as many documents as it announces.
    EXPECT_EQ(view.book().count(), overdue);
    EXPECT_TRUE(test::child<QAbstractButton>(view, "purchasesFigure_overdue")->isChecked());
    EXPECT_FALSE(test::child<QComboBox>(view, "purchasesStatus")->isEnabled());
    EXPECT_FALSE(test::child<QComboBox>(view, "purchasesPeriod")->isEnabled());
    // A second press on the same card takes its filter off again and frees the choices.
    test::child<QAbstractButton>(view, "purchasesFigure_overdue")->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.book().filter().quick.isEmpty() && !view.busy(); }));
    EXPECT_TRUE(test::child<QComboBox>(view, "purchasesPeriod")->isEnabled());

    // The "to pay" list: the first row opens beside it.
    test::child<QAbstractButton>(view, "purchasesFigure_pending")->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.book().filter().quick == "pending" && !view.busy(); }));
    // Kept to compare with later: the count must fall by one with the payment and come back to
    // this value when it is undone.
    const long long pending = view.book().counts().pending;
    clickRow(view.documentList(), 0);
    // current() has the id as soon as the row is pressed; document() becomes an object only when
    // the detail has been read.
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    const std::string id = view.book().current();
    EXPECT_TRUE(view.documentModel()->index(0, 0).data(purchases::PurchaseTable::CurrentRole).toBool());
    EXPECT_EQ(test::shownText(view, "purchaseKind"), i18n::t("pur.kind.invoice"));
    test::child<QPushButton>(view, "purchasePay")->click();
    auto* method = test::child<QComboBox>(view, "purchasePayMethod");
    EXPECT_EQ(method->count(), 5);
    EXPECT_EQ(method->currentData().toString(), "transfer");
    EXPECT_EQ(test::shownText(view, "purchaseChequeHint"), i18n::t("pur.cheque_panel"));
    auto* day = test::child<QDateEdit>(view, "purchasePayDay");
    // The day is taken from the engine's clock and in local time, as the date can differ from the
    // UTC one: 23:30 UTC on the 14th is already 00:30 on the 15th in a zone one hour ahead.
    EXPECT_EQ(day->date(), e.now().toLocalTime().date());
    EXPECT_EQ(day->maximumDate(), e.now().toLocalTime().date());  // no later than today
    test::screenshot(frame, "purchases-pay-es-1366");
    // Position 2 is cash, as the document shows after the payment. The signal is sent by hand for
    // the same reason as in choose().
    method->setCurrentIndex(2);
    emit method->activated(2);
    test::child<QPushButton>(view, "purchasePayYes")->click();
    // value() with a null default makes a missing payment_status compare as unequal, so the wait
    // simply goes on.
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.book().document().value("payment_status", Json()) == "paid"; }));
    EXPECT_EQ(view.book().document()["payment_method"], "cash");
    // The paid invoice stays open in the detail although it leaves the list of those to pay. That
    // is what lets the same detail undo the payment below.
    EXPECT_EQ(view.book().current(), id);
    // findChild gives null for a widget that is not there, which is the very thing checked. From
    // here on `method` and `day` must not be used, since they pointed into the form.
    EXPECT_EQ(view.findChild<QComboBox*>("purchasePayMethod"), nullptr);  // the form closed
    EXPECT_EQ(test::shownText(view, "purchaseState"), i18n::t("pur.st.paid"));
    EXPECT_TRUE(test::shownText(view, "purchaseFact_paid").endsWith(i18n::t("pur.pm.cash")));
    EXPECT_NE(view.findChild<QLabel*>("purchaseLine"), nullptr);  // the lines stay
    EXPECT_EQ(view.book().counts().pending, pending - 1);
    EXPECT_EQ(view.documentModel()->rowOf(id), -1);  // no longer to pay
    test::child<QPushButton>(view, "purchaseUnpay")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.book().document().value("payment_status", Json()) == "pending"; }));
    EXPECT_EQ(view.book().counts().pending, pending);

    // Closing the detail; a change of filter closes it too.
    test::child<QPushButton>(view, "purchaseClose")->click();
    EXPECT_TRUE(view.book().current().empty());
    // Needs a second row in the list to pay, which is whole again now that the payment has been
    // undone.
    clickRow(view.documentList(), 1);
    // No wait here: the click itself sets the current id, before the document is read.
    ASSERT_FALSE(view.book().current().empty());
    // The card is already on, so this press takes its filter off. The detail closes within the
    // press and does not wait for the new list.
    test::child<QAbstractButton>(view, "purchasesFigure_pending")->click();
    EXPECT_TRUE(view.book().current().empty());
}

TEST_F(PurchasesViewTest, AWithholdingIsANegativeLineAndTheTotalIsToPay) {
    Engine& e = start();
    TillFrame frame(e);
    PurchasesView& view = open(frame);
    // The invoice is chosen by its data, and the expected texts below are built from the document,
    // so the test is not tied to one id or amount.
    const std::string id = invoiceWith("", [](const Json& d) { return d["withholding_amount"].get<double>() > 0; });
    ASSERT_FALSE(id.empty());
    // Opened through the book and not by a click, because the invoice may lie outside the list
    // shown.
    view.book().open(id);
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    // A reference into the book, not a copy: nothing below may open or reload a document while it
    // is in use.
    const Json& d = view.book().document();
    // The percentage is written the Spanish way, with a decimal comma: 7.5 reads "7,5" and 15
    // reads "15".
    EXPECT_EQ(test::shownText(view, "purchaseTotalLabel_withholding"),
              i18n::t("pur.withholding", {{"pct", QLocale("es").toString(d["withholding_percent"].get<double>())}}));
    // The server gives the withholding as a positive amount and the view puts the sign before it,
    // a true minus and not a hyphen. The amount is wrapped as its own left-to-right run and then
    // once more with the sign, so the expected text needs both layers.
    EXPECT_EQ(test::shownText(view, "purchaseTotal_withholding"),
              i18n::leftToRightRun(QStringLiteral("−") + i18n::leftToRightRun(selling::formatMoney(d["withholding_amount"].get<double>(), "eur"))));
    // Spelled out instead of looked up by key, so the test pins the Spanish words that the user
    // reads.
    EXPECT_EQ(test::shownText(view, "purchaseTotalLabel_total"), "A pagar");
    EXPECT_EQ(test::shownText(view, "purchaseTotal_total"),
              i18n::leftToRightRun(selling::formatMoney(purchases::shownAmount(d), "eur")));
    test::screenshot(frame, "purchases-withholding-es-1366");
}

TEST_F(PurchasesViewTest, OnTheOrdersTabTheDraftsCardIsTheOnlyButton) {
    Engine& e = start();
    TillFrame frame(e);
    PurchasesView& view = open(frame);
    test::child<QPushButton>(view, "purchasesTab_order")->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.book().filter().kind == "order" && !view.busy(); }));
    // These cards must be hidden here, not merely disabled.
    for (const char* quick : {"purchasesFigure_pending", "purchasesFigure_overdue", "purchasesFigure_approval"})
        EXPECT_FALSE(test::child<QWidget>(view, quick)->isVisibleTo(&view)) << quick;
    EXPECT_EQ(test::shownText(view, "purchasesFigure_countCaption"), i18n::t("pur.tab.order"));
    // On this tab the card's figure is the size of the list, so it follows the period: first the
    // year, then everything once the period is changed below.
    EXPECT_EQ(test::shownText(view, "purchasesFigure_countValue"), QString::number(view.book().count()));
    EXPECT_EQ(test::shownText(view, "purchasesFigure_countNote"), i18n::t("inv.period.year"));
    EXPECT_EQ(view.documentModel()->columnCount(), 5);  // no category outside invoices
    EXPECT_EQ(test::child<QPushButton>(view, "purchasesNew")->text(), i18n::t("pur.new.order"));
    choose(view, "purchasesPeriod", 2);
    ASSERT_TRUE(test::waitUntil([&] { return view.book().filter().period == "all" && !view.busy(); }));
    EXPECT_EQ(test::shownText(view, "purchasesFigure_countValue"), QString::number(view.book().count()));
    EXPECT_EQ(test::shownText(view, "purchasesFigure_countNote"), i18n::t("inv.period.all"));
    test::child<QAbstractButton>(view, "purchasesFigure_drafts")->click();
    // The drafts card works through the status, not through `quick` as the overdue and pending
    // cards do, yet it locks the period in the same way.
    ASSERT_TRUE(test::waitUntil([&] { return view.book().filter().status == "draft" && !view.busy(); }));
    EXPECT_EQ(view.book().count(), view.book().counts().drafts);
    EXPECT_FALSE(test::child<QComboBox>(view, "purchasesPeriod")->isEnabled());
    // Back to invoices: the tab starts afresh.
    test::child<QPushButton>(view, "purchasesTab_invoice")->click();
    // No wait, as the filter is reset within the press. Comparing with a default Filter covers
    // kind, status, period, search and the rest at once, so the default must stay that of a fresh
    // invoice tab.
    EXPECT_EQ(view.book().filter(), purchases::Filter{});
}

// A choice made while the search's pause runs: the list is read with the text
// the field shows, never with the search applied before the typing.
TEST_F(PurchasesViewTest, WhateverIsPressedDuringThePauseTheListHasTheFieldsText) {
    Engine& e = start();
    TillFrame frame(e);
    PurchasesView& view = open(frame);
    // The start of the period a fresh tab uses: any day in 2025 gives "2025-01-01".
    const QString year = QString::number(e.now().toLocalTime().date().year()) + "-01-01";
    // The ids as the server lists them for a query. They are compared whole and in order with the
    // view's list, so limit=30 has to match the number the view reads at a time.
    auto idsOf = [&](const QString& query) {
        std::vector<std::string> ids;
        const Json answer = server.call("GET", "/vendor/purchase-invoices?limit=30&" + query, nullptr, e.state().auth->token,
                                        "sel_es_madrid").body;
        for (const Json& d : answer["purchase_invoices"]) ids.push_back(d["id"]);
        return ids;
    };
    struct Press {
        const char* what;
        std::function<void()> press;
        QString field;  // what the field shows after it
        QString query;  // the list it must show
    };
    // Each query is what the view should end up asking. Only the fresh tabs carry a `from`: the
    // cards and the draft status leave the period out, and position 2 of the period box means all
    // of it.
    const Press presses[] = {
        {"the overdue card", [&] { test::child<QAbstractButton>(view, "purchasesFigure_overdue")->click(); }, "s.l.",
         "kind=invoice&payment=overdue&q=s.l."},
        {"the drafts card", [&] { test::child<QAbstractButton>(view, "purchasesFigure_drafts")->click(); }, "s.l.",
         "kind=invoice&status=draft&q=s.l."},
        {"the status", [&] { choose(view, "purchasesStatus", 1); }, "s.l.", "kind=invoice&status=draft&q=s.l."},
        {"the period", [&] { choose(view, "purchasesPeriod", 2); }, "s.l.", "kind=invoice&q=s.l."},
        // A tab starts afresh: the field is emptied, and so is the search.
        {"the tab shown", [&] { test::child<QPushButton>(view, "purchasesTab_invoice")->click(); }, "",
         "kind=invoice&from=" + year},
        {"another tab", [&] { test::child<QPushButton>(view, "purchasesTab_order")->click(); }, "", "kind=order&from=" + year},
    };
    auto* search = test::child<QLineEdit>(view, "purchasesSearch");
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        // Pressing the invoice tab resets filter and search, so no case inherits anything from the
        // one before.
        test::child<QPushButton>(view, "purchasesTab_invoice")->click();
        ASSERT_TRUE(settled(view));
        search->setFocus();
        QTest::keyClicks(search, "s.l.");
        // The press must fall inside the pause. If the search had already been applied, the case
        // would pass without testing anything.
        ASSERT_TRUE(view.book().searchPending());
        p.press();
        ASSERT_TRUE(settled(view));
        EXPECT_EQ(search->text(), p.field);
        // The field and the filter must agree: a text on screen that the list does not follow is
        // what this test guards against.
        EXPECT_EQ(view.book().filter().search, p.field);
        const std::vector<std::string> wanted = idsOf(p.query);
        if (!p.field.isEmpty()) {
            // The search must make a difference for the case to show anything.
            ASSERT_FALSE(wanted.empty());
            // The same query without the search, for example "kind=invoice&payment=overdue", must
            // give another list. Otherwise a view that dropped the search would pass too.
            ASSERT_NE(wanted, idsOf(QString(p.query).remove("&q=s.l.")));
        }
        std::vector<std::string> shown;
        for (const Json& d : view.book().list()) shown.push_back(d["id"]);
        EXPECT_EQ(shown, wanted);
    }
}

TEST_F(PurchasesViewTest, ASupplierLeadsToItsPurchasesAndBack) {
    Engine& e = start();
    TillFrame frame(e);
    PurchasesView& view = open(frame);
    test::child<QPushButton>(view, "purchasesTab_suppliers")->click();
    // The first page holds 50 suppliers and the button below offers 14 more, so the demo book has
    // 64.
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.supplierModel()->rowCount() == 50; }));
    EXPECT_EQ(test::child<QPushButton>(view, "purchasesNew")->text(), i18n::t("pur.new_supplier"));
    EXPECT_EQ(test::child<QPushButton>(view, "suppliersMore")->text(), i18n::t("messages.more", {{"n", "14"}}));
    auto* search = test::child<QLineEdit>(view, "suppliersSearch");
    QTest::keyClicks(search, "norte");
    // Waiting for the single row, and not just for an idle view, makes sure the typed search has
    // been applied before the row is pressed.
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.supplierModel()->rowCount() == 1; }));
    clickRow(view.supplierList(), 0);
    EXPECT_EQ(test::shownText(view, "supplierName"), "Distribuciones Norte S.L.");
    EXPECT_EQ(test::shownText(view, "supplierFact_trade"), "Distribuciones Norte");
    EXPECT_EQ(test::shownText(view, "supplierFact_terms"), i18n::t("pur.days", {{"n", "30"}}));
    // The spy has to exist before the press, since it records only signals sent after it is made.
    QSignalSpy panel(&view, &PurchasesView::panelRequested);
    test::child<QPushButton>(view, "supplierPanel")->click();
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel.at(0).at(0).toString(), "purchases/suppliers");
    test::screenshot(frame, "purchases-supplier-es-1366");

    test::child<QPushButton>(view, "supplierPurchases")->click();
    // The wait for at least one row also keeps the loop below from passing on an empty list.
    ASSERT_TRUE(test::waitUntil([&] { return view.tab() == "invoice" && !view.busy() && view.documentModel()->rowCount() > 0; }));
    EXPECT_EQ(test::shownText(view, "purchasesOfSupplier"), i18n::t("pur.of_supplier", {{"name", "Distribuciones Norte S.L."}}));
    for (const Json& d : view.book().list()) EXPECT_EQ(d["supplier"]["name"], "Distribuciones Norte S.L.");
    // The supplier stays through a change of tab, and its link clears it.
    test::child<QPushButton>(view, "purchasesTab_delivery_note")->click();
    // A change of tab resets the rest of the filter, but the supplier is carried over. It is set
    // within the press, so no wait is needed.
    EXPECT_EQ(view.book().filter().supplierId, "sup_es_01");
    test::child<QPushButton>(view, "purchasesAllSuppliers")->click();
    EXPECT_TRUE(view.book().filter().supplierId.empty());
    EXPECT_TRUE(test::shownText(view, "purchasesOfSupplier").isEmpty());
}

TEST_F(PurchasesViewTest, WhoMayChangeWhat) {
    Engine& e = start();
    EngineLink link(e);
    // Used without a frame so that the test sets the rights itself. The link is declared before
    // the view and therefore outlives it, as locals are destroyed in reverse order.
    PurchasesView view(e, link);
    view.setRights(rightsOf({{"compras", "view"}}));
    view.resize(1366, 800);
    view.show();
    // Takes in every period, so that the wait for rows does not depend on documents dated this
    // year.
    choose(view, "purchasesPeriod", 2);
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.documentModel()->rowCount() > 0; }));
    EXPECT_FALSE(test::child<QPushButton>(view, "purchasesNew")->isVisibleTo(&view));
    const std::string unpaid = invoiceWith("payment=pending", [](const Json&) { return true; });
    view.book().open(unpaid);
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    // The invoice is still to pay, so it is the "view" level that keeps the button away. With
    // "view" the pay button is not made at all, while the button for a new document is only
    // hidden.
    EXPECT_EQ(view.findChild<QPushButton*>("purchasePay"), nullptr);
    const std::string draft = invoiceWith("status=draft", [](const Json&) { return true; });
    view.book().open(draft);
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    EXPECT_EQ(test::child<QPushButton>(view, "purchasePanel")->text(), i18n::t("inv.open_panel"));

    // With "edit": the draft is changed in the panel, and a new document opens there.
    view.setRights(rightsOf({{"compras", "edit"}}));
    // The open detail follows the new rights at once, without being opened again: the same button
    // now offers to edit.
    EXPECT_EQ(test::child<QPushButton>(view, "purchasePanel")->text(), i18n::t("pur.edit_panel"));
    QSignalSpy panel(&view, &PurchasesView::panelRequested);
    test::child<QPushButton>(view, "purchasePanel")->click();
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel.at(0).at(0).toString(), QString::fromStdString("purchases/" + draft));
    auto* create = test::child<QPushButton>(view, "purchasesNew");
    EXPECT_EQ(create->text(), i18n::t("pur.new.invoice"));
    create->click();
    // The new document is made on the server first and the panel is asked for afterwards, hence
    // the wait, unlike the press above where the signal comes at once.
    ASSERT_TRUE(test::waitUntil([&] { return panel.count() == 2 && !view.busy(); }));
    const QString section = panel.at(1).at(0).toString();
    ASSERT_TRUE(section.startsWith("purchases/pur_es_n"));
    // "purchases/" is 10 characters long, so mid(10) leaves the bare id: "purchases/pur_es_n1"
    // would give "pur_es_n1". Reading it back from the server shows that the draft exists there
    // and not only in the view.
    const Json made = server.call("GET", "/vendor/purchase-invoices/" + section.mid(10), nullptr, e.state().auth->token,
                                  "sel_es_madrid").body["purchase_invoice"];
    EXPECT_EQ(made["status"], "draft");
}

TEST_F(PurchasesViewTest, AFailedActionIsShownAndOfflineEverythingWaits) {
    Engine& e = start();
    EngineLink link(e);
    PurchasesView view(e, link);
    view.setRights(rightsOf({{"compras", "edit"}}));
    view.resize(1024, 640);
    view.show();
    ASSERT_TRUE(settled(view));
    const std::string unpaid = invoiceWith("payment=pending", [](const Json&) { return true; });
    view.book().open(unpaid);
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    // The fault is bound to this invoice's payment path and to one request, so the loads around it
    // are answered as usual and only the payment fails.
    server.setFaults(Json::array({{{"path", "/vendor/purchase-invoices/" + unpaid + "/payment"}, {"status", 409}, {"times", 1}}}));
    test::child<QPushButton>(view, "purchasePay")->click();
    test::child<QPushButton>(view, "purchasePayYes")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && !test::shownText(view, "purchasesError").isEmpty(); }));
    EXPECT_NE(view.findChild<QComboBox*>("purchasePayMethod"), nullptr);  // the form stays for another try
    EXPECT_EQ(view.book().document()["payment_status"], "pending");
    test::screenshot(view, "purchases-error-es-1024");

    // The checks follow without a wait: the view must react to the change of state itself, not to
    // a request that fails later.
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_EQ(test::shownText(view, "purchasesOffline"), i18n::t("pur.offline"));
    EXPECT_GT(view.documentModel()->rowCount(), 0);  // what was shown stays
    // purchasePayYes can be checked here only because the failed payment left its form open.
    for (const char* name : {"purchasesNew", "purchasePayYes", "purchasePanel"})
        EXPECT_FALSE(test::child<QPushButton>(view, name)->isEnabled()) << name;
    for (const char* name : {"purchasesFigure_pending", "purchasesFigure_drafts"})
        EXPECT_FALSE(test::child<QWidget>(view, name)->isEnabled()) << name;
    // The choices wait too, so the list never stands under a filter it does not match.
    for (const char* name : {"purchasesTab_return", "purchasesTab_suppliers"})
        EXPECT_FALSE(test::child<QPushButton>(view, name)->isEnabled()) << name;
    EXPECT_FALSE(test::child<QLineEdit>(view, "purchasesSearch")->isEnabled());
    EXPECT_FALSE(test::child<QComboBox>(view, "purchasesPeriod")->isEnabled());
    e.patch([](EngineState& s) { s.online = true; });
    // The controls come back with the connection, before the loads it starts have ended.
    EXPECT_TRUE(test::child<QPushButton>(view, "purchasesTab_return")->isEnabled());
    EXPECT_TRUE(test::child<QPushButton>(view, "purchasePayYes")->isEnabled());
    ASSERT_TRUE(settled(view));  // the loads of the return end before the link goes
}

TEST_F(PurchasesViewTest, AHangingLoadSaysItIsLoading) {
    Engine& e = start();
    EngineLink link(e);
    // Set before the view is made, so that its very first load is already slow.
    server.setFaults(Json::array({{{"path", "/vendor/purchase-invoices"}, {"delay_ms", 1500}, {"times", 5}}}));
    PurchasesView view(e, link);
    view.resize(1024, 640);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.book().loading(); }));
    EXPECT_EQ(test::shownText(view, "purchasesEmpty"), i18n::t("inv.loading"));
    // A dash stands for a figure not yet known, which must not be mistaken for a zero.
    EXPECT_EQ(test::shownText(view, "purchasesFigure_pendingValue"), "—");
    // A longer limit than usual: five delayed requests one after another would take 5 × 1500 =
    // 7500 ms, well within 15000.
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy(); }, 15000));
    EXPECT_NE(test::shownText(view, "purchasesFigure_pendingValue"), "—");
}

TEST_F(PurchasesViewTest, Screens) {
    Engine& e = start();
    // An unpaid invoice with a withholding: the longest detail, with the payment form.
    const std::string withholding =
        invoiceWith("payment=pending", [](const Json& d) { return d["withholding_amount"].get<double>() > 0; });
    ASSERT_FALSE(withholding.empty());
    // One full round for a language and a size, with a frame of its own so that no filter or open
    // detail carries over. A failed ASSERT in here ends only this round, and the language is still
    // put back at the end.
    auto look = [&](const QString& lang, const QSize& size) {
        TillFrame frame(e);
        PurchasesView& view = open(frame, size);
        view.book().open(withholding);
        ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
        test::child<QPushButton>(view, "purchasePay")->click();
        // A line's concept wraps in a narrow detail: its row grows to the lines it takes.
        QCoreApplication::processEvents();
        // The faults found are joined into one text: empty means that everything has room, and
        // otherwise the failure message names them.
        EXPECT_EQ(test::textRoomFaults(*test::child<QWidget>(view, "purchaseLines")).join('\n'), QString())
            << lang.toStdString() << " " << size.width();
        test::screenshot(frame, QStringLiteral("purchases-%1-%2").arg(lang).arg(size.width()));
        // The payment is made to fail on purpose, and not only for the picture: the invoice stays
        // unpaid, so the next round can open the same one with its form.
        server.setFaults(Json::array({{{"path", "/vendor/purchase-invoices/" + withholding + "/payment"}, {"status", 409}, {"times", 1}}}));
        test::child<QPushButton>(view, "purchasePayYes")->click();
        ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && !test::shownText(view, "purchasesError").isEmpty(); }));
        test::screenshot(frame, QStringLiteral("purchases-error-%1-%2").arg(lang).arg(size.width()));
        // A search typed and, within its pause, the overdue card: both in the list.
        QTest::keyClicks(test::child<QLineEdit>(view, "purchasesSearch"), "s.l.");
        test::child<QAbstractButton>(view, "purchasesFigure_overdue")->click();
        ASSERT_TRUE(settled(view));
        // The picture is worth taking only if the search really was applied along with the card.
        ASSERT_EQ(view.book().filter().search, "s.l.");
        test::screenshot(frame, QStringLiteral("purchases-search-%1-%2").arg(lang).arg(size.width()));
        test::child<QPushButton>(view, "purchasesTab_order")->click();
        ASSERT_TRUE(settled(view));
        test::screenshot(frame, QStringLiteral("purchases-orders-%1-%2").arg(lang).arg(size.width()));
        test::child<QPushButton>(view, "purchasesTab_suppliers")->click();
        ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.supplierModel()->rowCount() > 0; }));
        clickRow(view.supplierList(), 0);
        test::screenshot(frame, QStringLiteral("purchases-suppliers-%1-%2").arg(lang).arg(size.width()));
        // Offline the frame leaves the view (the rights are not known then);
        // the view on its own shows what it keeps.
        EngineLink link(e);
        PurchasesView alone(e, link);
        alone.setRights(rightsOf({{"compras", "edit"}}));
        alone.resize(size);
        alone.show();
        ASSERT_TRUE(settled(alone));
        alone.book().open(withholding);
        ASSERT_TRUE(test::waitUntil([&] { return alone.book().document().is_object(); }));
        e.patch([](EngineState& s) { s.online = false; });
        test::screenshot(alone, QStringLiteral("purchases-offline-%1-%2").arg(lang).arg(size.width()));
        e.patch([](EngineState& s) { s.online = true; });
        ASSERT_TRUE(settled(alone));  // its loads end before its link goes
    };
    test::inEveryScreen(look);
    // Two more languages at the usual size, on top of the rounds made by inEveryScreen.
    for (const char* lang : {"fr", "en"}) {
        ui::applyLanguage(QString::fromLatin1(lang));
        look(QString::fromLatin1(lang), QSize(1366, 800));
    }
    // The language is not tied to a frame or a view and would stay set after this test, while
    // others compare with Spanish text such as "A pagar".
    ui::applyLanguage(QStringLiteral("es"));
}

}  // namespace
