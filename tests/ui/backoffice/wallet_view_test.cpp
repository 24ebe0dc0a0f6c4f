// The wallet against the demo server: the owner's balances and movements, the
// wallet that is not active, the top-up through the panel, and offline only
// the notice. Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include "backoffice/wallet/wallet.h"
#include "demo_till.h"
#include "engine/backoffice_link.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "ui/backoffice/wallet/wallet_view.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

class WalletViewTest : public ::testing::TestWithParam<const char*> {
protected:
    WalletViewTest() : store(std::make_shared<test::FakeStore>()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
    }
    ~WalletViewTest() override { ui::applyLanguage(QStringLiteral("es")); }

    Engine& started(const std::string& seller, const std::string& registerId) {
        const test::DemoTill till =
            test::registerDemoTill(server, "duena@demo.quelvo.test", "Demo-duena-2026", seller, registerId);
        for (const auto& [key, value] : till.records) store->data[key] = value;
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        test::runTask(engine->outbox().openSession(50));
        return *engine;
    }

    test::DemoServer server{QStringLiteral("both")};
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
};

TEST_F(WalletViewTest, TheOwnersBalancesAndMovementsAndTheTopUp) {
    Engine& e = started("sel_es_madrid", "reg_es_1");
    EngineLink link(e);
    WalletView view(e, link);
    view.resize(1366, 720);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.walletRecord().is_object(); }));
    EXPECT_EQ(test::shownText(view, "walletAvailable"), "137,30 €");
    EXPECT_EQ(test::shownText(view, "walletBalance"), "121,10 €");
    EXPECT_EQ(test::shownText(view, "walletNumber"), i18n::t("wallet.number", {{"n", "QW 4821 0093 17"}}));
    EXPECT_TRUE(test::shownText(view, "walletInactive").isEmpty());
    wallet::MovementsModel* model = view.movements();
    ASSERT_EQ(model->rowCount(), 9);
    EXPECT_EQ(model->index(0, 1).data().toString(), i18n::t("wallet.mv.cash"));
    EXPECT_EQ(model->index(2, 1).data().toString(), i18n::t("wallet.mv.order"));
    EXPECT_EQ(model->index(8, 1).data().toString(), i18n::t("wallet.mv.other"));  // an unknown type
    EXPECT_EQ(model->index(0, 2).data().toString(), "+50,00 €");
    QSignalSpy panel(&view, &WalletView::panelRequested);
    test::child<QPushButton>(view, "walletTopup")->click();
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel.at(0).at(0).toString(), "cartera");
    test::screenshot(view, "wallet-es-1366");
    ui::applyLanguage(QStringLiteral("ar"));
    view.resize(1024, 560);
    test::screenshot(view, "wallet-ar-1024");

    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_TRUE(test::child<QLabel>(view, "walletOffline")->isVisibleTo(&view));
    EXPECT_FALSE(test::child<QWidget>(view, "walletFigures")->isVisibleTo(&view));
    EXPECT_FALSE(test::child<QPushButton>(view, "walletTopup")->isEnabled());
}

TEST_F(WalletViewTest, AWalletThatIsNotActiveShowsItsPill) {
    Engine& e = started("sel_dz_alger", "reg_dz_1");
    EngineLink link(e);
    WalletView view(e, link);
    view.resize(1024, 600);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.walletRecord().is_object(); }));
    EXPECT_EQ(test::shownText(view, "walletInactive"), i18n::t("wallet.inactive"));
    EXPECT_EQ(test::shownText(view, "walletAvailable"), "13730,00 DA");
    test::screenshot(view, "wallet-dz-es-1024");
}

}  // namespace
