/*
 * Runs a ScreenRouter between a real Engine and a MainWindow and checks the object name of the
 * screen on show. The engine opens an in-memory store, or fails to, and becomes ready some time
 * after start(), so the tests wait for that. From then on patch() changes the state, and the
 * screen is expected to have followed by the time it returns. The router is built after the engine
 * and before start(), so it is there for the whole start-up.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QStackedWidget>

#include "engine/engine.h"
#include "fake_store.h"
#include "run_task.h"
#include "ui/frame/main_window.h"
#include "ui/frame/screen_router.h"

namespace {

// The unreachable co_return is what makes this a coroutine, so the exception is kept in the task
// and reaches whoever awaits it instead of escaping from the call.
QCoro::Task<std::shared_ptr<Store>> openBroken() {
    throw LocalDataError("app:auth");
    co_return std::shared_ptr<Store>();
}

class ScreenRouterTest : public ::testing::Test {
protected:
    void start(StoreOpener opener) {
        engine = std::make_unique<Engine>(std::move(opener), &network);
        router = std::make_unique<ScreenRouter>(*engine, window);
        engine->start();
        ASSERT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
    }
    QString shown() const { return window.currentScreen()->objectName(); }

    // Members are destroyed in reverse order, so the router goes before the engine and the window
    // it was built on.
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store = std::make_shared<test::FakeStore>();
    MainWindow window;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ScreenRouter> router;
};

TEST_F(ScreenRouterTest, WaitsUntilStartUpEndsThenFollowsTheState) {
    engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
    router = std::make_unique<ScreenRouter>(*engine, window);
    EXPECT_EQ(shown(), "wait");
    engine->start();
    ASSERT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
    EXPECT_EQ(shown(), "sign_in");

    // Each change builds on the ones before. With a book, the operator decides between main and
    // lock; revoked beats the lock; and once auth is gone the answer is sign_in although revoked
    // is still true.
    const std::pair<std::function<void(EngineState&)>, const char*> steps[] = {
        {[](EngineState& s) {
             s.auth = AuthRecord{"t", "a@b.c", "s1", "Tienda", nullptr};
             s.fiscal = FiscalRecord{};
         },
         "registration"},
        {[](EngineState& s) { s.book = DeviceBook{}; }, "lock"},
        {[](EngineState& s) { s.operator_ = OperatorRecord{}; }, "main"},
        {[](EngineState& s) { s.operator_.reset(); }, "lock"},
        {[](EngineState& s) { s.book->revoked = true; }, "revoked"},
        {[](EngineState& s) { s.auth.reset(); }, "sign_in"},
    };
    for (const auto& [change, screen] : steps) {
        engine->patch(change);
        EXPECT_EQ(shown(), screen);
    }
    // Screens left behind wait for deferred deletion, which normally needs the event loop; sending
    // those events by hand lets the count drop to 1.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.screens()->count(), 1) << "screens left behind are released";
}

TEST_F(ScreenRouterTest, NothingElseIsReachableWhileTheStoreErrorIsSet) {
    start([] { return openBroken(); });
    EXPECT_EQ(shown(), "local_data");
    auto* detail = window.currentScreen()->findChild<QLabel*>("detail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->text(), "local_data:app:auth");

    if (const QByteArray dir = qgetenv("QUELVO_SCREENSHOTS"); !dir.isEmpty()) {
        window.resize(1366, 800);
        window.grab().save(QString::fromUtf8(dir) + "/local_data.png");
    }
    // Together these records lead to main in the test above, so the store error is shown to
    // outrank them.
    engine->patch([](EngineState& s) {
        s.auth = AuthRecord{"t", "a@b.c", "s1", "Tienda", nullptr};
        s.fiscal = FiscalRecord{};
        s.book = DeviceBook{};
        s.operator_ = OperatorRecord{};
    });
    EXPECT_EQ(shown(), "local_data");
}

TEST_F(ScreenRouterTest, TheWritingDirectionFollowsTheLanguage) {
    // The language has to be in the store before start(), because the engine reads its config from
    // there.
    store->data["app:config"] = R"({"lang":"ar"})";
    start([s = store] { return test::openFake(s); });
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window.currentScreen()->layoutDirection(), Qt::RightToLeft);
    if (const QByteArray dir = qgetenv("QUELVO_SCREENSHOTS"); !dir.isEmpty()) {
        window.resize(1366, 800);
        window.grab().save(QString::fromUtf8(dir) + "/sign_in_ar.png");
    }

    Config config = engine->state().config;
    config.lang = "fr";
    test::runTask(engine->saveConfig(config));
    EXPECT_EQ(window.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(window.locale().language(), QLocale::French);
}

TEST_F(ScreenRouterTest, ABuiltScreenReplacesThePlaceholder) {
    engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
    router = std::make_unique<ScreenRouter>(*engine, window);
    router->setBuilder(Screen::SignIn, [](Engine&) {
        auto* screen = new QWidget;
        screen->setObjectName("real_sign_in");
        return screen;
    });
    engine->start();
    ASSERT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
    EXPECT_EQ(shown(), "real_sign_in");
    EXPECT_EQ(router->current(), Screen::SignIn);
}

}  // namespace
