// The selling page against the demo server with its downloaded catalogue: the
// scanner's Enter, IMEIs found on the server, touching tiles, and what happens
// offline. Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "demo_selling_till.h"
#include "demo_till.h"
#include "engine/account.h"
#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "ui/kit/language.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"
#include "ui/selling/selling_page.h"
#include "ui/selling/ticket_panel.h"

namespace {

// Runs the selling page against a demo server that each test starts for itself, with the local
// store held in memory. The constructor brings the engine to ready, opens the demo till and only
// then builds and shows the page, so each test begins with a working till. Tests type, press Enter
// or click as a cashier would, then read the cart, the results and the notice back from the page.
// Going offline is only a patch of the engine state's online flag; the server itself keeps
// running.
class SellingPageTest : public ::testing::Test {
protected:
    // A server of its own for each test: every test opens the same till.
    SellingPageTest() : store(std::make_shared<test::FakeStore>()) {
        s_base = server.baseUrl();
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        // The address has to be in the store before the engine is made and started, so that the
        // configuration found there already points to this test's own server.
        store->data["app:config"] = Json{{"backend_url", s_base}}.dump();
        // The callback holds its own shared pointer to the store, so the store lives as long as
        // the callback does.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        // Google Test's ASSERT macros cannot be used in a constructor, so a timeout here is
        // recorded as a failure and the set-up goes on.
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        test::runTask(test::openDemoSellingTill(engine.get()));
        page = std::make_unique<SellingPage>(*engine);
        page->resize(1280, 760);
        page->show();
    }

    // The first catalogue item matching `wanted`.
    Json itemWhere(const std::function<bool(const Json&)>& wanted) {
        // Scans in catalogue order and returns a copy. Because the method returns a value, ASSERT
        // cannot be used here: a miss is recorded with ADD_FAILURE and an empty object goes back.
        const auto& index = *engine->state().catalog;
        for (std::size_t i = 0; i < index.size(); ++i) {
            Json item = index.item(i);
            if (wanted(item)) return item;
        }
        ADD_FAILURE() << "no such item in the demo catalogue";
        return Json::object();
    }

    // Setting the text already runs the search as you type, and Enter then acts on it. The wait
    // covers a lookup that is still running, and the last processEvents lets queued work finish
    // before the caller checks anything.
    void scan(const QString& code) {
        test::child<QLineEdit>(*page, "search")->setText(code);
        QTest::keyClick(test::child<QLineEdit>(*page, "search"), Qt::Key_Return);
        test::waitUntil([this] { return !page->searching(); });
        QCoreApplication::processEvents();
    }

    const selling::Cart& cart() { return test::child<TicketPanel>(*page, "ticketPanel")->cart(); }

    // Members are destroyed in reverse order, and the order here matters: the page refers to the
    // engine and the engine to the network manager, so the page must go first and the server last.
    test::DemoServer server{QStringLiteral("es"), 40};
    std::string s_base;
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SellingPage> page;
};

// A missing tracked or weighed flag counts as false. The price and ean keys must be present, null
// included, because operator[] on a const Json does not add a missing key. A null price or ean
// makes the article unsuitable.
bool plainWithEan(const Json& item) {
    return item.value("tracked", false) == false && item.value("weighed", false) == false &&
           item["price"].is_number() && item["ean"].is_string();
}

TEST_F(SellingPageTest, AKnownBarcodeAddsTheArticleOnlineAndOffline) {
    const Json item = itemWhere(plainWithEan);
    const QString ean = QString::fromStdString(item["ean"].get<std::string>());
    scan(ean);
    ASSERT_EQ(cart().size(), 1u);
    EXPECT_EQ(cart().front().item["inventory_item_id"], item["inventory_item_id"]);
    EXPECT_TRUE(test::child<QLineEdit>(*page, "search")->text().isEmpty());

    engine->patch([](EngineState& s) { s.online = false; });
    // The blanks around the code must not stop the match. The same article counts up its line
    // instead of adding a second one, so the cart still has one line and its quantity goes from 1
    // to 2.
    scan(QStringLiteral("  %1 ").arg(ean));
    ASSERT_EQ(cart().size(), 1u);
    EXPECT_EQ(cart().front().quantity, 2);
    EXPECT_TRUE(test::child<QLineEdit>(*page, "search")->text().isEmpty());
    EXPECT_TRUE(page->noticeText().isEmpty());
}

TEST_F(SellingPageTest, AnImeiAddsItsUnitOnceOnline) {
    scan(QStringLiteral("350000000201349"));
    ASSERT_EQ(cart().size(), 1u);
    ASSERT_TRUE(cart().front().serial.has_value());
    EXPECT_EQ(cart().front().serial->value, "350000000201349");
    // The same unit cannot be sold twice: the second scan leaves the single line alone and
    // explains itself in the notice.
    scan(QStringLiteral("350000000201349"));
    EXPECT_EQ(cart().size(), 1u);
    EXPECT_EQ(page->noticeText(), i18n::t("cart.serial_repeated"));
}

TEST_F(SellingPageTest, AnUnknownCodeOfflineKeepsTheTextAndSaysSo) {
    engine->patch([](EngineState& s) { s.online = false; });
    scan(QStringLiteral("zz-no-such-thing"));
    EXPECT_TRUE(page->results().empty());
    EXPECT_EQ(page->noticeText(), i18n::t("search.nothing", {{"q", "zz-no-such-thing"}}));
    // The code stays in the field so that it can be corrected, unlike after a successful scan,
    // which empties it.
    EXPECT_EQ(test::child<QLineEdit>(*page, "search")->text(), "zz-no-such-thing");
    EXPECT_TRUE(cart().empty());
    // Typing again clears the notice.
    QTest::keyClick(test::child<QLineEdit>(*page, "search"), Qt::Key_Backspace);
    EXPECT_TRUE(page->noticeText().isEmpty());
}

// After a scan the field is emptied at once and the grid comes back to the
// first articles of the catalogue once the window has been repainted; a grid
// filled meanwhile by the server's results is not replaced by that late refresh.
TEST_F(SellingPageTest, AfterAScanTheGridComesBackButTheServersResultsStay) {
    engine->patch([](EngineState& s) { s.online = false; });
    const auto& index = *engine->state().catalog;
    // What the idle grid should hold: the first articles in catalogue order, 60 at most. A
    // catalogue of 45 gives 45 ids, one of 200 gives 60.
    const auto firstIds = [&] {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < std::min<std::size_t>(index.size(), 60); ++i)
            ids.push_back(index.item(i)["inventory_item_id"].get<std::string>());
        return ids;
    }();
    const auto shownIds = [this] {
        std::vector<std::string> ids;
        for (const Json& item : page->results()) ids.push_back(item.value("inventory_item_id", std::string()));
        return ids;
    };
    const Json item = itemWhere(plainWithEan);
    const QString ean = QString::fromStdString(item["ean"].get<std::string>());

    // The steps of scan() are written out here because its event processing could let the late
    // refresh run. The single result is checked with no wait, so the local search has to finish
    // inside setText.
    test::child<QLineEdit>(*page, "search")->setText(ean);
    ASSERT_EQ(page->results().size(), 1u);
    QTest::keyClick(test::child<QLineEdit>(*page, "search"), Qt::Key_Return);
    EXPECT_TRUE(test::child<QLineEdit>(*page, "search")->text().isEmpty());
    ASSERT_EQ(cart().size(), 1u);
    EXPECT_TRUE(test::waitUntil([&] { return shownIds() == firstIds; }));

    // Online, a word found in several titles: the server's results fill the
    // grid and stay there, however late the refresh for the emptied field comes.
    engine->patch([](EngineState& s) { s.online = true; });
    QString word;
    for (std::size_t i = 0; i < index.size() && word.isEmpty(); ++i) {
        const QString title = QString::fromStdString(index.item(i)["title"].get<std::string>());
        for (const QString& candidate : title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Short words such as "de" are skipped, and at least two local matches are required so
            // that the word stands for a list and not for one article to add. Once a word is set,
            // the outer loop's condition ends the search too.
            if (candidate.size() >= 4 && index.search(candidate, 60).size() >= 2) {
                word = candidate;
                break;
            }
        }
    }
    ASSERT_FALSE(word.isEmpty());
    scan(word);
    const std::vector<std::string> fromServer = shownIds();
    ASSERT_GE(fromServer.size(), 2u) << word.toStdString();
    // If the server's results equalled the first articles, a late refresh overwriting them would
    // go unnoticed.
    ASSERT_NE(fromServer, firstIds);
    // The comparison below proves something only after the pending refresh has had its turn;
    // checked earlier, it would pass too soon.
    ASSERT_TRUE(test::waitUntil([this] { return page->gridSettled(); }))
        << "the refresh for the emptied field came";
    EXPECT_EQ(shownIds(), fromServer);
    EXPECT_EQ(cart().size(), 1u);
}

// The connection coming back (or going) just after an offline scan redraws the
// tiles for their pictures; that is no new result, and the grid still comes
// back to the first articles.
TEST_F(SellingPageTest, TheConnectionChangingAfterAScanDoesNotKeepTheScannedArticleInTheGrid) {
    engine->patch([](EngineState& s) { s.online = false; });
    const Json item = itemWhere(plainWithEan);
    auto* search = test::child<QLineEdit>(*page, "search");
    search->setText(QString::fromStdString(item["ean"].get<std::string>()));
    ASSERT_EQ(page->results().size(), 1u);
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_EQ(cart().size(), 1u);
    // No events are processed between Enter and this patch, so the connection changes while the
    // refresh is still due.
    engine->patch([](EngineState& s) { s.online = true; });
    ASSERT_TRUE(test::waitUntil([this] { return page->gridSettled(); }));
    const auto& index = *engine->state().catalog;
    ASSERT_EQ(page->results().size(), std::min<std::size_t>(index.size(), 60));
    EXPECT_EQ(page->results().front()["inventory_item_id"], index.item(0)["inventory_item_id"]);
}

TEST_F(SellingPageTest, TouchingTilesAddsAndAskForTheSerialOfATrackedArticle) {
    ASSERT_FALSE(page->results().empty());
    EXPECT_LE(page->results().size(), 60u);
    // An ordinary article: one touch, one line.
    int plain = -1, phone = -1;
    // A result's position is also the number in its tile's object name, so result 3 is clicked as
    // "tile3". The first match is kept, and -1 means none was found.
    for (std::size_t i = 0; i < page->results().size(); ++i) {
        const Json& item = page->results()[i];
        if (plain < 0 && plainWithEan(item)) plain = static_cast<int>(i);
        if (phone < 0 && item.value("inventory_item_id", std::string()) == "inv_es_000002")
            phone = static_cast<int>(i);
    }
    ASSERT_GE(plain, 0);
    ASSERT_GE(phone, 0);
    QTest::mouseClick(test::child<QPushButton>(*page, QStringLiteral("tile%1").arg(plain)),
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return cart().size() == 1; }));

    // A phone offline cannot be sold; online its serial is asked for.
    engine->patch([](EngineState& s) { s.online = false; });
    QTest::mouseClick(test::child<QPushButton>(*page, QStringLiteral("tile%1").arg(phone)),
                      Qt::LeftButton);
    EXPECT_EQ(page->noticeText(), i18n::t("cart.tracked_offline"));
    engine->patch([](EngineState& s) { s.online = true; });
    QTest::mouseClick(test::child<QPushButton>(*page, QStringLiteral("tile%1").arg(phone)),
                      Qt::LeftButton);
    // The click has already returned, so the page must open the dialog without blocking in a
    // nested event loop; otherwise the test could never fill it in.
    auto* dialog = page->findChild<Modal*>("serialDialog");
    ASSERT_TRUE(dialog) << "the shared overlay: the page dimmed behind a raised card";
    EXPECT_TRUE(test::child<QWidget>(*page->window(), "modalScrim")->isVisible());
    auto* field = dialog->findChild<QLineEdit*>("serial");
    auto* ok = dialog->findChild<QPushButton*>("ok");
    EXPECT_FALSE(ok->isEnabled());
    field->setText("999999999999999");
    QTest::mouseClick(ok, Qt::LeftButton);
    auto* error = dialog->findChild<QLabel*>("error");
    // The refusal arrives only after a lookup, hence the wait. The dialog stays open with the
    // field usable, so a second serial can be tried.
    ASSERT_TRUE(test::waitUntil([&] { return !error->isHidden(); }));
    EXPECT_EQ(error->text(), i18n::t("serial.not_found"));
    field->setText("350000000202347");
    test::screenshot(*dialog, "serial_dialog_es");
    QTest::mouseClick(ok, Qt::LeftButton);
    // The ordinary article is the first line and the phone the second, so back() is the unit just
    // entered.
    ASSERT_TRUE(test::waitUntil([this] { return cart().size() == 2; }));
    EXPECT_EQ(cart().back().serial->value, "350000000202347");
    test::screenshot(*page, "selling_page_es");
    ui::applyLanguage(QStringLiteral("ar"));
    test::screenshot(*page, "selling_page_ar");
    // The language outlives the fixture, so it is put back for whichever test runs next in this
    // process.
    ui::applyLanguage(QStringLiteral("es"));
}

}  // namespace
