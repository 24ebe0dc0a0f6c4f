// The products view against the demo server's catalogue: the copy refreshed
// with its progress, the counters and their filters, the search, "more", the
// item beside the list with its panel link, a new copy under a filter, the
// person's level, a refused refresh, and offline.
// Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "backoffice/products/product_model.h"
#include "backoffice/products/products.h"
#include "catalog/catalog_index.h"
#include "demo_backoffice.h"
#include "engine/catalogue_service.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "ui/backoffice/products/products_view.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/language.h"

namespace {

using products::Filter;

// Drives the products view over an engine connected to the demo server, either inside a TillFrame
// or standing alone. A refresh puts a catalogue copy in the engine's state; the view lists its
// rows at once and counts its "out" and "low" items afterwards. Tests therefore wait for busy() to
// end before judging a refresh, and for counting() to end before reading those counters or
// pressing their cards. The tests that need a filled catalogue call download first, which passes
// this empty function as its progress callback.
void ignoreProgress(long long, long long) {}

class ProductsViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    // gtest creates the fixture without arguments, so the default gives 50 items, the number the
    // tests below expect; a derived fixture can pass another size.
    explicit ProductsViewTest(int catalogSize = 50) : test::DemoBackoffice(QStringLiteral("es"), catalogSize) {}

    // The row is scrolled into view first, because the rectangle of a row outside the viewport
    // would put the click where no item receives it. A failed ASSERT leaves this helper, not the
    // calling test.
    static void clickRow(ProductsView& view, int row) {
        ASSERT_GE(row, 0);
        const QModelIndex index = view.model()->index(row);
        view.list()->scrollTo(index);
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, view.list()->visualRect(index).center());
    }
    // The key completes the label's object name: "sku" reads productFact_sku. The label must
    // exist, so a fact that may be absent is looked up with findChild instead.
    static QString fact(const ProductsView& view, const char* key) {
        return test::child<QLabel>(view, QStringLiteral("productFact_") + QLatin1String(key))->text();
    }
    // Fills the engine's copy without going through the view, and fails here if nothing came,
    // before a test reads rows from an empty catalogue.
    void download(Engine& e) {
        std::function<void(long long, long long)> progress = ignoreProgress;
        test::runTask(e.catalogue().refresh(progress));
        ASSERT_FALSE(e.state().catalog->empty());
    }
    static std::string idAt(const ProductsView& view, int row) {
        return view.model()->data(view.model()->index(row), products::ProductModel::IdRole).toString().toStdString();
    }
};

class LargeCatalogueTest : public ProductsViewTest {
protected:
    // 250 items make two full steps of a hundred and a rest of fifty, so "more" has to be pressed
    // twice.
    LargeCatalogueTest() : ProductsViewTest(250) {}
};

// This test does not call download: it needs the engine without a copy to see the view's first
// texts and a whole refresh from the button.
TEST_F(ProductsViewTest, TheCopyRefreshedTheSearchTheItemAndThePanelLinks) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    // The frame refuses a view until it knows the person's rights, so showView has to wait for
    // them.
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    ASSERT_TRUE(frame.showView("productos"));
    auto& view = *test::child<ProductsView>(frame, "view_productos");
    // No copy yet: the line says so and the list is empty.
    EXPECT_EQ(test::shownText(view, "productsSaved"), i18n::t("prod.never"));
    // An empty catalogue and a search without results have different texts; the second, prod.none,
    // is checked at the end of this test.
    EXPECT_EQ(test::shownText(view, "productsEmpty"), i18n::t("prod.empty"));

    auto* refresh = test::child<QPushButton>(view, "productsRefresh");
    EXPECT_EQ(refresh->text(), i18n::t("prod.refresh"));
    // The button's label while the copy comes, as often as the event loop turns.
    QStringList labels;
    QTimer watch;
    // A label is added only when it differs from the last one, so repeated timeouts on the same
    // text leave one entry.
    QObject::connect(&watch, &QTimer::timeout, &view, [&] {
        if (labels.isEmpty() || labels.back() != refresh->text()) labels << refresh->text();
    });
    watch.start(0);
    refresh->click();
    // Read before the event loop turns again, so the click itself must have disabled the button.
    EXPECT_FALSE(refresh->isEnabled());  // one refresh at a time
    // A failed refresh would also end busy(); the size shows that the copy really arrived.
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && e.state().catalog->size() == 50; }));
    watch.stop();
    // The expected text gets the same direction marks as the label, otherwise the strings would
    // differ though they look alike. On failure the collected labels are printed.
    EXPECT_TRUE(labels.contains(i18n::leftToRightRun(QStringLiteral("50 / 50")))) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(refresh->text(), i18n::t("prod.refresh"));  // the progress is cleared
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_FALSE(test::child<QLabel>(view, "productsError")->isVisibleTo(&view));
    // Filled with an empty date, the phrase leaves its fixed words, so the check holds at whatever
    // time the test runs.
    EXPECT_TRUE(test::shownText(view, "productsSaved").startsWith(i18n::t("prod.saved", {{"date", ""}})));
    {
        // In Arabic the copy's moment stays one run of Latin digits, the day first.
        ui::applyLanguage(QStringLiteral("ar"));
        // Lets the pending language events reach the widgets before their texts are read.
        QCoreApplication::processEvents();
        // The label shows local time, so the saved moment is converted before its day is taken:
        // 23:30 UTC is already the next day in a zone two hours ahead.
        const QDate day = QDateTime::fromString(QString::fromStdString(e.state().catalogMeta["saved_at"].get<std::string>()),
                                                Qt::ISODateWithMs)
                              .toLocalTime()
                              .date();
        const QString saved = test::shownText(view, "productsSaved");
        // U+2066 is the left-to-right isolate that opens the run. Day and month carry no leading
        // zero, as in 5/3/2025, and the space after the year makes sure the number ends there.
        EXPECT_TRUE(saved.contains(QChar(0x2066) + QStringLiteral("%1/%2/%3 ").arg(day.day()).arg(day.month()).arg(day.year())))
            << saved.toStdString();
        // U+0660 to U+0669 are the Arabic-Indic digits, none of which may appear.
        for (const QChar c : saved) EXPECT_FALSE(c >= QChar(0x0660) && c <= QChar(0x0669)) << saved.toStdString();
        // The remaining checks compare Spanish texts, so the language is put back first.
        ui::applyLanguage(QStringLiteral("es"));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(view.counters().items, 50u);
    EXPECT_EQ(test::child<QLabel>(view, "productsCardItemsValue")->text(), i18n::leftToRightRun("50"));
    EXPECT_EQ(view.model()->rowCount(), 50);
    EXPECT_FALSE(test::child<QPushButton>(view, "productsMore")->isVisibleTo(&view));

    // A code finds its item; a click opens it beside the list.
    test::child<QLineEdit>(view, "productsSearch")->setText(QStringLiteral(" ES-000007 "));
    // The code was typed with a space on both sides and still has to match. ASSERT stops the test
    // here because row 0 is read next.
    ASSERT_GE(view.model()->rowCount(), 1);
    EXPECT_EQ(idAt(view, 0), "inv_es_000007");
    clickRow(view, 0);
    EXPECT_EQ(view.selected(), "inv_es_000007");
    EXPECT_TRUE(view.model()->data(view.model()->index(0), products::ProductModel::CurrentRole).toBool());
    // The item is copied, so it stays valid whatever happens to the catalogue afterwards.
    const Json item = *e.state().catalog->byBarcode("ES-000007");
    EXPECT_EQ(test::shownText(view, "productTitle"), QString::fromStdString(item["title"].get<std::string>()));
    EXPECT_EQ(fact(view, "sku"), i18n::leftToRightRun("ES-000007"));
    EXPECT_EQ(test::shownText(view, "productStockHint"), i18n::t("prod.stock_hint"));
    // The demo's list price is above the store's: both are shown.
    EXPECT_TRUE(fact(view, "price").contains(QStringLiteral(" · ")));
    // Its picture comes from the demo server once the frame has a network.
    ASSERT_TRUE(item["thumbnail"].is_string());
    // findChild returns null for a missing label, which is the expected state until the frame has
    // a network.
    EXPECT_EQ(view.findChild<QLabel*>("productPicture"), nullptr);
    frame.setPictureNetwork(&network);
    ASSERT_TRUE(test::waitUntil([&] { return view.findChild<QLabel*>("productPicture") != nullptr; }));
    EXPECT_FALSE(test::child<QLabel>(view, "productPicture")->pixmap().isNull());
    test::screenshot(frame, "products-detail-es-1366");

    QSignalSpy panel(&frame, &TillFrame::panelRequested);
    auto* link = test::child<QPushButton>(view, "productPanel");
    EXPECT_EQ(link->text(), i18n::t("prod.edit_panel"));
    link->click();
    test::child<QPushButton>(view, "productsNew")->click();
    ASSERT_EQ(panel.count(), 2);
    // The link names the product, not the inventory item: inv_es_000007 belongs to prod_es_000003.
    EXPECT_EQ(panel.at(0).at(0).toString(), "products/prod_es_000003");
    EXPECT_EQ(panel.at(1).at(0).toString(), "products/create");

    // The weighed article reads in its unit; a service has no stock to sell.
    test::child<QLineEdit>(view, "productsSearch")->setText(QStringLiteral("ES-000003"));
    clickRow(view, 0);
    EXPECT_EQ(view.selected(), "inv_es_000003");
    EXPECT_TRUE(view.findChild<QLabel*>("productWeighed") != nullptr);
    const Json weighed = *e.state().catalog->byBarcode("ES-000003");
    EXPECT_TRUE(fact(view, "stock").contains(QString::fromStdString(weighed["measure_unit"].get<std::string>())));
    test::child<QLineEdit>(view, "productsSearch")->clear();
    // Rows count from 0, so with the search cleared row 5 is the sixth item, inv_es_000006.
    clickRow(view, 5);
    EXPECT_EQ(view.selected(), "inv_es_000006");
    EXPECT_EQ(fact(view, "stock"), i18n::t("prod.service"));
    EXPECT_EQ(view.findChild<QLabel*>("productFact_available"), nullptr);
    test::child<QPushButton>(view, "inv.close")->click();
    EXPECT_TRUE(view.selected().empty());
    EXPECT_FALSE(test::child<QWidget>(view, "productDetail")->isVisibleTo(&view));

    test::child<QLineEdit>(view, "productsSearch")->setText(QStringLiteral("nada de nada"));
    EXPECT_EQ(test::shownText(view, "productsEmpty"), i18n::t("prod.none"));
}

TEST_F(LargeCatalogueTest, MoreAddsAHundredAndTheCountersFilter) {
    Engine& e = start();
    download(e);
    ProductsView view(e);
    view.setLevel(AccessLevel::Edit);
    view.resize(1366, 800);
    view.show();
    // The list is there at once, the counters follow; until then they read "—".
    auto* more = test::child<QPushButton>(view, "productsMore");
    EXPECT_EQ(view.model()->rowCount(), 100);
    // The total is known with the list itself and needs no wait, unlike "out" and "low".
    EXPECT_EQ(view.counters().items, 250u);
    // The count may already be over at this point, so the placeholder is checked only while it is
    // still running.
    if (view.counting()) {
        EXPECT_EQ(test::child<QLabel>(view, "productsCardOutValue")->text(), i18n::leftToRightRun("—"));
    }
    ASSERT_TRUE(test::waitUntil([&] { return !view.counting(); }));
    EXPECT_NE(test::child<QLabel>(view, "productsCardOutValue")->text(), i18n::leftToRightRun("—"));
    // The button tells how many rows are left: 250 - 100 = 150, and after one press 250 - 200 =
    // 50.
    EXPECT_EQ(more->text(), i18n::t("messages.more", {{"n", "150"}}));
    more->click();
    EXPECT_EQ(view.model()->rowCount(), 200);
    EXPECT_EQ(more->text(), i18n::t("messages.more", {{"n", "50"}}));
    more->click();
    EXPECT_EQ(view.model()->rowCount(), 250);
    EXPECT_FALSE(more->isVisibleTo(&view));
    // Typing goes back to the first hundred.
    test::child<QLineEdit>(view, "productsSearch")->setText(QStringLiteral("ES-"));
    EXPECT_EQ(view.model()->rowCount(), 100);
    test::child<QLineEdit>(view, "productsSearch")->clear();

    // Pairs a card with its filter, its counted items and the stock state its rows must have.
    struct Card {
        const char* name;
        Filter filter;
        std::size_t count;
        products::StockState state;
    };
    // Both counts are read after counting has ended; earlier they would not be final.
    const Card cards[] = {{"productsCardOut", Filter::Out, view.counters().out, products::StockState::Out},
                          {"productsCardLow", Filter::Low, view.counters().low, products::StockState::Low}};
    for (const Card& card : cards) {
        SCOPED_TRACE(card.name);
        auto* button = test::child<QAbstractButton>(view, card.name);
        // A card that counts nothing is disabled, so there is no click to test and the loop moves
        // on.
        ASSERT_EQ(button->isEnabled(), card.count > 0);
        if (card.count == 0) continue;
        button->click();
        EXPECT_EQ(view.filter(), card.filter);
        EXPECT_TRUE(button->isChecked());
        EXPECT_FALSE(test::child<QAbstractButton>(view, "productsCardItems")->isChecked());
        // matching() covers the whole result, while the loop below looks at the rows loaded in the
        // model, at most the first hundred.
        EXPECT_EQ(view.matching(), card.count);
        for (int row = 0; row < view.model()->rowCount(); ++row)
            EXPECT_EQ(view.model()->data(view.model()->index(row), products::ProductModel::StockStateRole).toInt(),
                      static_cast<int>(card.state));
        button->click();  // pressed again: every item
        EXPECT_EQ(view.filter(), Filter::All);
        EXPECT_EQ(view.matching(), 250u);
        EXPECT_TRUE(test::child<QAbstractButton>(view, "productsCardItems")->isChecked());
    }
    // The seeded catalogue has items of every kind for the counters to count.
    EXPECT_GT(view.counters().out + view.counters().low, 0u);
    EXPECT_NE(test::child<QLabel>(view, "productsCardValueValue")->text(), QStringLiteral("—"));
}

// The rows of "out" and "low" come with the counters of the copy, off the
// main thread: a new copy under a filter keeps the rows shown until its own
// are counted, and a search typed meanwhile is applied then.
TEST_F(ProductsViewTest, ANewCopyUnderAFilterShowsItsOwnRowsOnceCounted) {
    Engine& e = start();
    download(e);
    ProductsView view(e);
    view.resize(1366, 800);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return !view.counting(); }));
    // With no item out of stock the card would be disabled and the click below would do nothing.
    ASSERT_GT(view.counters().out, 0u);
    auto* out = test::child<QAbstractButton>(view, "productsCardOut");
    out->click();
    ASSERT_EQ(view.matching(), view.counters().out);
    std::vector<std::string> before;
    for (int row = 0; row < view.model()->rowCount(); ++row) before.push_back(idAt(view, row));

    Json items = Json::array();
    for (int i = 1; i <= 4; ++i) {
        const int available = i % 2 == 1 ? 0 : 30;  // the first and the third are out
        // new_1 and new_3 get 0 available, new_2 and new_4 get 30, so the new copy must count two
        // items out. None is a service, as a service has no stock to run out of.
        items.push_back({{"inventory_item_id", "new_" + std::to_string(i)}, {"product_id", "p_" + std::to_string(i)},
                         {"title", "Nuevo " + std::to_string(i)}, {"sku", "NEW-" + std::to_string(i)}, {"ean", nullptr},
                         {"price", 1.0}, {"currency_code", "eur"}, {"tax_rate", 21}, {"stock", available},
                         {"available", available}, {"service", false}, {"measure_unit", nullptr}});
    }
    const auto copy = std::make_shared<const CatalogIndex>(CatalogIndex::fromPages({items.dump()}));
    // Swaps the whole copy as a refresh would, but from the test, so that no event loop turn comes
    // between the patch and the checks below.
    e.patch([&](EngineState& s) { s.catalog = copy; });
    ASSERT_TRUE(view.counting());  // its counters are on a worker until the event loop runs
    test::child<QLineEdit>(view, "productsSearch")->setText(QStringLiteral("nuevo 3"));
    std::vector<std::string> meanwhile;
    for (int row = 0; row < view.model()->rowCount(); ++row) meanwhile.push_back(idAt(view, row));
    // Neither the new copy nor the typed search may show yet: the rows are still those of the old
    // copy's "out" list.
    EXPECT_EQ(meanwhile, before);
    EXPECT_EQ(view.filter(), Filter::Out);

    ASSERT_TRUE(test::waitUntil([&] { return !view.counting(); }));
    EXPECT_EQ(view.counters().out, 2u);
    // The filter leaves new_1 and new_3, and the search typed during the count narrows them to
    // new_3. "nuevo 3" finds "Nuevo 3", so case does not matter.
    ASSERT_EQ(view.model()->rowCount(), 1);
    EXPECT_EQ(idAt(view, 0), "new_3");
    test::child<QLineEdit>(view, "productsSearch")->clear();
    ASSERT_EQ(view.model()->rowCount(), 2);
    EXPECT_EQ(idAt(view, 0), "new_1");
    EXPECT_EQ(idAt(view, 1), "new_3");
    EXPECT_TRUE(out->isChecked());
    out->click();  // pressed again: every item of the new copy
    EXPECT_EQ(view.filter(), Filter::All);
    EXPECT_EQ(view.model()->rowCount(), 4);
}

TEST_F(ProductsViewTest, APersonWhoOnlyViewsGetsNoNewButtonAndTheViewLink) {
    Engine& e = start();
    download(e);
    ProductsView view(e);
    // A view without a frame gets its level from the test.
    view.setLevel(AccessLevel::View);
    view.resize(1024, 640);
    view.show();
    EXPECT_FALSE(test::child<QPushButton>(view, "productsNew")->isVisibleTo(&view));
    // The panel link belongs to the item's detail, so an item has to be opened before its text can
    // be read.
    clickRow(view, 0);
    EXPECT_EQ(test::child<QPushButton>(view, "productPanel")->text(), i18n::t("prod.open_panel"));
    // Given the edit level, the same view offers both.
    view.setLevel(AccessLevel::Manage);
    EXPECT_TRUE(test::child<QPushButton>(view, "productsNew")->isVisibleTo(&view));
    // The item stays open: the link changes its text with the level, without a new click.
    EXPECT_EQ(test::child<QPushButton>(view, "productPanel")->text(), i18n::t("prod.edit_panel"));
}

TEST_F(ProductsViewTest, ARefusedRefreshShowsItsErrorAndKeepsTheCopy) {
    Engine& e = start();
    download(e);
    ProductsView view(e);
    view.setLevel(AccessLevel::Edit);
    view.show();
    // Set after download, so the copy exists and only the requests from here on meet the 503.
    server.setFaults(Json::array({{{"path", "/vendor/pos/devices/*"}, {"status", 503}}}));
    test::child<QPushButton>(view, "productsRefresh")->click();
    // Only the end of the refresh is awaited, since no new copy is expected to arrive.
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy(); }));
    server.setFaults(Json::array());
    auto* error = test::child<QLabel>(view, "productsError");
    EXPECT_TRUE(error->isVisibleTo(&view));
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_EQ(test::child<QPushButton>(view, "productsRefresh")->text(), i18n::t("prod.refresh"));
    EXPECT_EQ(view.model()->rowCount(), 50);  // the previous copy stays in use
}

TEST_F(ProductsViewTest, OfflineTheCopyStaysAndTheServerButtonsAreOff) {
    Engine& e = start();
    download(e);
    // Going offline before the view is built tests its initial state; the patch back online
    // further down tests the change while it is open.
    e.patch([](EngineState& s) { s.online = false; });
    ProductsView view(e);
    view.setLevel(AccessLevel::Edit);
    view.resize(1024, 640);
    view.show();
    EXPECT_EQ(view.model()->rowCount(), 50);
    // Opens an item, because its panel link is among the buttons checked next.
    clickRow(view, 0);
    EXPECT_FALSE(test::child<QPushButton>(view, "productsRefresh")->isEnabled());
    EXPECT_FALSE(test::child<QPushButton>(view, "productsNew")->isEnabled());
    EXPECT_FALSE(test::child<QPushButton>(view, "productPanel")->isEnabled());
    EXPECT_TRUE(test::shownText(view, "productsSaved").endsWith(QStringLiteral(" · ") + i18n::t("prod.offline")));
    // The search works on the copy.
    test::child<QLineEdit>(view, "productsSearch")->setText(QStringLiteral("ES-000010"));
    EXPECT_EQ(idAt(view, 0), "inv_es_000010");
    e.patch([](EngineState& s) { s.online = true; });
    // No wait follows the patch, so the view must react to the state change directly.
    EXPECT_TRUE(test::child<QPushButton>(view, "productsRefresh")->isEnabled());
    EXPECT_TRUE(test::child<QPushButton>(view, "productPanel")->isEnabled());
    EXPECT_FALSE(test::shownText(view, "productsSaved").contains(i18n::t("prod.offline")));
}

TEST_F(ProductsViewTest, Screens) {
    Engine& e = start();
    download(e);
    // The copy is downloaded once and shared, while the frame is new for each language and size. A
    // failed ASSERT leaves this lambda only, not the test around it.
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        TillFrame frame(e);
        frame.setPictureNetwork(&network);
        frame.resize(size);
        frame.show();
        ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        ASSERT_TRUE(frame.showView("productos"));
        auto& view = *test::child<ProductsView>(frame, "view_productos");
        // The "out" card pressed below needs finished counters, both to be enabled and to have its
        // rows.
        ASSERT_TRUE(test::waitUntil([&] { return !view.counting(); }));
        // A fixed wait is enough here because no check depends on the pictures, just the
        // screenshots.
        QTest::qWait(300);  // the demo's pictures
        test::screenshot(frame, QStringLiteral("products-%1-%2").arg(lang).arg(size.width()));
        clickRow(view, 2);
        test::screenshot(frame, QStringLiteral("products-item-%1-%2").arg(lang).arg(size.width()));
        // The "out" card pressed: its rows, the card marked.
        test::child<QAbstractButton>(view, "productsCardOut")->click();
        ASSERT_EQ(view.matching(), view.counters().out);
        test::screenshot(frame, QStringLiteral("products-out-%1-%2").arg(lang).arg(size.width()));
    });
}

}  // namespace
