// The result tiles' pictures, fetched from a picture server on loopback: shown
// only online and only for articles with a thumbnail, fetched once, letters
// kept for a picture that fails and for an address outside the allowed ones.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>

#include "catalog/catalog_index.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "picture_server.h"
#include "run_task.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/selling/selling_page.h"

namespace {

// The letters badge of a result tile; it holds the picture instead once one is shown.
QLabel* badge(const QWidget& page, int tile) {
    // test::child finds the tile by its object name, so `tile` is the position in the results as
    // shown, counted from 0, and not an article id.
    return test::child<QLabel>(*test::child<QPushButton>(page, QStringLiteral("tile%1").arg(tile)),
                               "initials");
}

bool showsPicture(const QWidget& page, int tile) {
    // Both halves are needed: a badge that lost its letters without getting a pixmap is blank, and
    // does not count as showing a picture.
    const QLabel* shown = badge(page, tile);
    return shown->text().isEmpty() && !shown->pixmap().isNull();
}

using test::PictureServer;

QByteArray png() { return PictureServer::png(); }

// The id doubles as the SKU. `thumbnail` is Json and not a string so that a case can pass either
// an address or null.
Json article(const std::string& id, const std::string& title, const Json& thumbnail) {
    return Json{{"inventory_item_id", id}, {"title", title}, {"sku", id},    {"ean", nullptr},
                {"price", 2.5},            {"tax_rate", 21},  {"stock", 4},  {"tracked", false},
                {"weighed", false},        {"thumbnail", thumbnail}};
}

class TilePicturesTest : public ::testing::Test {
protected:
    TilePicturesTest() {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        pictures.serve("/cafe.png", 200, png());
        // The request succeeds with status 200 and the failure shows only when the bytes are
        // decoded. "/missing.png", by contrast, is never given an answer here.
        pictures.serve("/broken.png", 200, "these are not the bytes of a picture");
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        Json items = Json::array({
            article("i1", "Café molido", pictures.url("/cafe.png").toStdString()),
            article("i2", "Bolsa", pictures.url("/missing.png").toStdString()),
            article("i3", "Té verde", pictures.url("/broken.png").toStdString()),
            article("i4", "Leche", nullptr),
            // Outside the addresses the till may fetch: never asked for.
            article("i5", "Azúcar", "http://198.51.100.7/azucar.png"),
            // The same picture as the first article: fetched once.
            article("i6", "Café en grano", pictures.url("/cafe.png").toStdString()),
        });
        auto index = std::make_shared<CatalogIndex>(CatalogIndex::fromPages({items.dump()}));
        // Catalogue and online flag go in with one patch, after the engine is ready and before the
        // page is built, so the page starts out with both.
        engine->patch([&](EngineState& s) {
            s.catalog = index;
            s.online = online;
        });
        page = std::make_unique<SellingPage>(*engine);
        page->setPictureNetwork(&network);
        page->resize(1280, 760);
        page->show();
    }

    QString letters(int tile) const { return badge(*page, tile)->text(); }
    void setOnline(bool value) {
        engine->patch([value](EngineState& s) { s.online = value; });
    }

    // Members are destroyed from the bottom up: the page goes first, then the engine it was built
    // on, then the network manager that both were given a pointer to.
    bool online = true;
    PictureServer pictures;
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store = std::make_shared<test::FakeStore>();
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SellingPage> page;
};

TEST_F(TilePicturesTest, OnlineArticlesWithAPictureShowItAndTheRestKeepTheirLetters) {
    ASSERT_EQ(page->results().size(), 6u);
    ASSERT_TRUE(
        test::waitUntil([this] { return showsPicture(*page, 0) && showsPicture(*page, 5); }));
    // The failures have had their answers too by now (the server answers in order).
    ASSERT_TRUE(test::waitUntil([this] { return pictures.requests("/missing.png") && pictures.requests("/broken.png"); }));
    // The counters tell only that the requests reached the server. One more turn of the event loop
    // lets replies that are already waiting be handled before the letters are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(pictures.requests("/cafe.png"), 1) << "one fetch for two tiles";
    // Tiles 1 to 4 are, in order, the missing picture, the undecodable one, the null thumbnail and
    // the address outside the allowed ones. The letters are the first two of the title in capitals
    // with the accent kept: "Té verde" gives "TÉ", not "TV".
    const std::pair<int, const char*> lettered[] = {{1, "BO"}, {2, "TÉ"}, {3, "LE"}, {4, "AZ"}};
    for (const auto& [tile, expected] : lettered) {
        EXPECT_FALSE(showsPicture(*page, tile)) << tile;
        EXPECT_EQ(letters(tile), QString::fromUtf8(expected)) << tile;
    }

    // Offline: letters everywhere; back online the kept picture returns
    // without being fetched again.
    setOnline(false);
    // Nothing waits between the patch and this check, so the badge has to change while the patch
    // is being applied.
    EXPECT_FALSE(showsPicture(*page, 0));
    EXPECT_EQ(letters(0), QStringLiteral("CA"));
    setOnline(true);
    EXPECT_TRUE(showsPicture(*page, 0));
    EXPECT_EQ(pictures.requests("/cafe.png"), 1);
    EXPECT_EQ(pictures.requests("/missing.png"), 1) << "a failed picture is not asked for again";
}

// This stands outside the fixture because the fixture's constructor publishes its catalogue with
// `online` true, and the fetches could start before a test body had its say.
TEST(TilePicturesOffline, NothingIsFetchedWhileOffline) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
    PictureServer pictures;
    pictures.serve("/cafe.png", 200, png());
    QNetworkAccessManager network;
    auto store = std::make_shared<test::FakeStore>();
    Engine engine([store] { return test::openFake(store); }, &network);
    engine.start();
    ASSERT_TRUE(test::waitUntil([&] { return engine.state().ready; }));
    Json items = Json::array({article("i1", "Café molido", pictures.url("/cafe.png").toStdString())});
    auto index = std::make_shared<CatalogIndex>(CatalogIndex::fromPages({items.dump()}));
    engine.patch([&](EngineState& s) {
        s.catalog = index;
        s.online = false;
    });
    SellingPage page(engine);
    page.setPictureNetwork(&network);
    page.show();
    // A fetch that must not happen gives nothing to wait for, so the event loop runs for 200 ms,
    // time in which a request to loopback would show up in the counter.
    QTest::qWait(200);
    EXPECT_EQ(pictures.requests("/cafe.png"), 0);
    EXPECT_FALSE(showsPicture(page, 0));
    EXPECT_EQ(badge(page, 0)->text(), QStringLiteral("CA"));
}

}  // namespace
