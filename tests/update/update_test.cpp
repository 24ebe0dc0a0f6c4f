// The update logic without widgets: version comparison, the manifest's
// answer, the shared flags, the periodic check and what the banner shows.

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <deque>

#include "run_task.h"
#include "update/banner_view.h"
#include "update/update_check.h"
#include "update/update_flags.h"
#include "update/version.h"

using namespace update;

TEST(UpdateVersion, ComparesTheFirstThreeNumericParts) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // The table fixes the parsing rules. Parts compare as numbers, so 1.10.0 beats 1.9.0, and
    // absent parts count as 0, so 1.1 beats 1.0.12. A dash splits like a dot: 1.0-2 reads as 1.0.2
    // and beats 1.0.1. Text parts count as 0 but keep their place, so 1.x.5 is 1.0.5 and v2.0 is
    // 0.0. A fourth part is ignored, and a number too long for an integer must still compare as
    // large.
    const Case cases[] = {
        {"1.0.13", "1.0.12", true},   {"1.1", "1.0.12", true},     {"1.0.12-beta", "1.0.12", false},
        {"1.0.12", "1.0.12-beta", false}, {"1.0.12", "1.0.12", false}, {"1.0.11", "1.0.12", false},
        {"2", "1.9.9", true},         {"1.0.0.9", "1.0.0", false},  {"v2.0", "1.0", false},
        {"1.10.0", "1.9.0", true},    {"1.0-2", "1.0.1", true},     {"", "0.0.0", false},
        {"1.x.5", "1.0.4", true},     {"99999999999999999999999", "1.0", true},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a wrong pair, and the message tells which pair it was.
        EXPECT_EQ(isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    }
}

TEST(UpdateVersion, ManifestGivesOnlyANewerTextVersionOfASuccess) {
    EXPECT_EQ(newerManifestVersion(true, R"({"version":"1.0.13","notes":"x"})", "1.0.12"), "1.0.13");
    // Equal or older: no banner.
    EXPECT_FALSE(newerManifestVersion(true, R"({"version":"1.0.12"})", "1.0.12"));
    EXPECT_FALSE(newerManifestVersion(true, R"({"version":"1.0.11"})", "1.0.12"));
    // The suffix adds nothing to the comparison, so this equals the current version and gives no
    // banner.
    EXPECT_FALSE(newerManifestVersion(true, R"({"version":"1.0.12-beta"})", "1.0.12"));
    // Not a success, not JSON, not an object, no text version.
    EXPECT_FALSE(newerManifestVersion(false, R"({"version":"9.0.0"})", "1.0.12"));
    // The bodies from here on carry a 9, which would beat 1.0.12, so only their form can be the
    // reason for refusing them.
    EXPECT_FALSE(newerManifestVersion(true, "<html>9.0.0</html>", "1.0.12"));
    EXPECT_FALSE(newerManifestVersion(true, R"(["9.0.0"])", "1.0.12"));
    EXPECT_FALSE(newerManifestVersion(true, R"({"version":9})", "1.0.12"));
    EXPECT_FALSE(newerManifestVersion(true, R"({"latest":"9.0.0"})", "1.0.12"));
}

TEST(UpdateFlags, OneInstallAtATimeAndNoneDuringASale) {
    UpdateFlags flags;
    int changes = 0;
    QObject::connect(&flags, &UpdateFlags::changed, [&] { ++changes; });
    flags.setSaleOpen(true);
    EXPECT_FALSE(flags.startInstall());
    EXPECT_FALSE(flags.updating());
    flags.setSaleOpen(false);
    ASSERT_TRUE(flags.startInstall());
    EXPECT_TRUE(flags.updating());
    // A refused start must leave the running install alone; the endInstall below still belongs to
    // the first one.
    EXPECT_FALSE(flags.startInstall()) << "a second install while one runs";
    flags.endInstall("canceled");
    EXPECT_FALSE(flags.updating());
    EXPECT_EQ(flags.lastOutcome(), "canceled");
    ASSERT_TRUE(flags.startInstall());
    EXPECT_FALSE(flags.lastOutcome()) << "starting clears the last outcome";
    flags.endInstall(std::nullopt);
    // Two sale changes, two successful starts and two ends make 6. The two refused starts must not
    // emit the signal.
    EXPECT_EQ(changes, 6);
}

namespace {

// Answers from queues the test fills; counts the calls.
class FakePort : public UpdatePort {
public:
    std::deque<std::optional<StoreCheck>> stores;  // nothing: the call fails
    std::optional<std::string> latest;
    int storeCalls = 0;
    int manifestCalls = 0;
    bool holdStore = false;  // the store answers only when released

    QCoro::Task<StoreCheck> checkStore() override {
        // Counted before the first suspension. A QCoro task runs at once up to there, so the tests
        // can read the count right after setOnline, without running the event loop.
        ++storeCalls;
        while (holdStore) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // An empty queue and an empty entry differ: with no entries left the answer is a default
        // StoreCheck, while a queued nullopt makes the call throw.
        std::optional<StoreCheck> next = stores.empty() ? StoreCheck{} : stores.front();
        // Removed before the throw below, so a failing entry leaves the queue too and a test can
        // wait for that.
        if (!stores.empty()) stores.pop_front();
        if (!next) throw std::runtime_error("store down");
        co_return *next;
    }
    QCoro::Task<std::optional<std::string>> latestVersion() override {
        ++manifestCalls;
        co_return latest;
    }
    QCoro::Task<std::string> installFromStore() override { co_return "al_dia"; }
    QCoro::Task<void> installVersion(std::string, std::function<void(const Progress&)>) override {
        co_return;
    }
};

}  // namespace

TEST(UpdateCheck, ChecksOnComingOnlineThenPeriodicallyAndStopsOffline) {
    // Declared before the check that calls into it, so it is destroyed after it.
    FakePort port;
    port.latest = "1.0.13";
    UpdateCheck check(port, std::chrono::milliseconds(40));
    EXPECT_EQ(port.storeCalls, 0) << "nothing while offline";
    check.setOnline(true);
    EXPECT_EQ(port.storeCalls, 1) << "at once on coming online";
    ASSERT_TRUE(test::waitUntil([&] { return check.newerVersion().has_value(); }));
    EXPECT_EQ(*check.newerVersion(), "1.0.13");
    // The first call came from going online, so a count of 3 needs at least two more from the 40
    // ms timer.
    ASSERT_TRUE(test::waitUntil([&] { return port.storeCalls >= 3; }));
    check.setOnline(false);
    // No event loop runs between going offline and this read, so a timer tick cannot slip in
    // before the baseline is taken.
    const int calls = port.storeCalls;
    QEventLoop idle;
    // 200 ms spans five intervals of 40 ms, enough for a timer still running to show up in the
    // count.
    QTimer::singleShot(200, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_EQ(port.storeCalls, calls) << "the timer stops offline";
    check.setOnline(true);
    EXPECT_EQ(port.storeCalls, calls + 1) << "at once again when the connection returns";
}

TEST(UpdateCheck, StorePackageNeverReadsTheManifestAndFailuresChangeNothing) {
    FakePort port;
    // A version that would be offered if the manifest were read, so the empty newerVersion below
    // means something.
    port.latest = "9.9.9";
    port.stores = {StoreCheck{true, true, false}, std::nullopt};
    // With an hour between checks, only the setOnline calls start one during the test.
    UpdateCheck check(port, std::chrono::hours(1));
    check.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return check.storeCheck().has_value(); }));
    EXPECT_TRUE(check.storeCheck()->disponible);
    EXPECT_EQ(port.manifestCalls, 0);
    EXPECT_FALSE(check.newerVersion());
    // A failed check keeps what the last one said.
    check.setOnline(false);
    check.setOnline(true);
    // The fake pops the entry just before it throws, so an empty queue shows that the failing call
    // was really made.
    ASSERT_TRUE(test::waitUntil([&] { return port.stores.empty(); }));
    EXPECT_TRUE(check.storeCheck().has_value());
}

TEST(UpdateCheck, AnAnswerArrivingAfterGoingOfflineIsDropped) {
    FakePort port;
    port.latest = "1.0.13";
    // Keeps the check suspended inside the store call, so the connection can drop while the answer
    // is still due.
    port.holdStore = true;
    UpdateCheck check(port, std::chrono::hours(1));
    check.setOnline(true);
    check.setOnline(false);
    port.holdStore = false;
    QEventLoop idle;
    // The fake looks at holdStore every 5 ms, so 100 ms leaves time for the late answer to arrive.
    QTimer::singleShot(100, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_FALSE(check.storeCheck());
    // The default StoreCheck would lead on to the manifest, as in the periodic test; a check that
    // went offline must stop before that step.
    EXPECT_EQ(port.manifestCalls, 0);
}

TEST(UpdateBanner, InstallerRouteTextsAndButton) {
    BannerInput in;
    in.store = StoreCheck{};
    in.online = true;
    EXPECT_EQ(bannerView(in).route, BannerRoute::None) << "no newer version, no banner";

    in.newer = "1.0.13";
    BannerView view = bannerView(in);
    EXPECT_EQ(view.route, BannerRoute::Installer);
    EXPECT_FALSE(view.errorKind);
    EXPECT_EQ(view.textKey, "update.exe_available");
    EXPECT_EQ(view.version, "1.0.13");
    EXPECT_EQ(view.buttonKey, "update.install");
    EXPECT_TRUE(view.buttonEnabled);

    // A sale in progress: disabled and labelled after_sale, with that tooltip.
    in.busy = true;
    view = bannerView(in);
    EXPECT_EQ(view.buttonKey, "update.after_sale");
    EXPECT_FALSE(view.buttonEnabled);
    EXPECT_TRUE(view.afterSaleTooltip);
    // Cleared before going offline, so the disabled button has one cause. Offline keeps the
    // install label, unlike a sale.
    in.busy = false;
    in.online = false;
    view = bannerView(in);
    EXPECT_EQ(view.buttonKey, "update.install");
    EXPECT_FALSE(view.buttonEnabled) << "offline";
    in.online = true;

    // The installer texts follow shownOutcome; the store test below sets lastOutcome instead.
    in.shownOutcome = "failed";
    EXPECT_EQ(bannerView(in).textKey, "update.failed");
    in.shownOutcome = "canceled";
    EXPECT_EQ(bannerView(in).textKey, "update.canceled");
    EXPECT_TRUE(bannerView(in).showButton) << "the user may try again";
}

TEST(UpdateBanner, InstallerPhasesPercentAndBar) {
    BannerInput in;
    in.newer = "1.0.13";
    in.online = true;
    in.progress = Progress{"descargando", 0, std::nullopt};
    BannerView view = bannerView(in);
    EXPECT_EQ(view.textKey, "update.exe_descargando");
    EXPECT_EQ(view.percent, "");
    EXPECT_TRUE(view.showBar);
    EXPECT_FALSE(view.barValue) << "indeterminate without a length";
    EXPECT_FALSE(view.showButton);

    // 524288 * 100 / 1000000 is 52.4, shown as 52 in both the text and the bar.
    in.progress = Progress{"descargando", 524'288, 1'000'000};
    view = bannerView(in);
    EXPECT_EQ(view.percent, "52 %");
    EXPECT_EQ(view.barValue, 52);
    in.progress = Progress{"descargando", 0, 0};
    EXPECT_EQ(bannerView(in).percent, "") << "a size of 0 gives no percentage";
    // Twice the announced size would be 200 %, so the value is capped at 100.
    in.progress = Progress{"descargando", 2'000'000, 1'000'000};
    EXPECT_EQ(bannerView(in).percent, "100 %");

    // The bytes are complete here, yet the bar goes: it depends on the phase and not only on the
    // numbers.
    in.progress = Progress{"comprobando", 1'000'000, 1'000'000};
    view = bannerView(in);
    EXPECT_EQ(view.textKey, "update.exe_comprobando");
    EXPECT_FALSE(view.showBar);
    in.progress = Progress{"instalando", 1'000'000, 1'000'000};
    EXPECT_EQ(bannerView(in).textKey, "update.exe_instalando");
}

TEST(UpdateBanner, StoreRouteByPriorityAndAutomaticMandatoryInstall) {
    BannerInput in;
    in.online = true;
    in.newer = "1.0.13";  // the store's offer wins over an installer version
    in.store = StoreCheck{true, true, false};
    BannerView view = bannerView(in);
    EXPECT_EQ(view.route, BannerRoute::Store);
    EXPECT_FALSE(view.errorKind);
    EXPECT_EQ(view.textKey, "update.available");

    in.store->obligatoria = true;
    view = bannerView(in);
    EXPECT_TRUE(view.errorKind);
    EXPECT_EQ(view.textKey, "update.mandatory");
    // The offer is still mandatory, but the outcome of the last attempt takes over the text.
    in.lastOutcome = "failed";
    EXPECT_EQ(bannerView(in).textKey, "update.failed");
    in.lastOutcome = "canceled";
    EXPECT_EQ(bannerView(in).textKey, "update.canceled");
    // lastOutcome still says canceled, so this also shows that a running install outranks it.
    in.updating = true;
    view = bannerView(in);
    EXPECT_EQ(view.textKey, "update.installing");
    EXPECT_FALSE(view.showButton);

    // Mandatory: only online, idle, no install, no earlier failure or cancel.
    BannerInput due;
    // All conditions for the automatic install hold at first. Each step below breaks one and
    // restores it before the next, so every refusal has a single cause.
    due.online = true;
    due.store = StoreCheck{true, true, true};
    EXPECT_TRUE(mandatoryInstallDue(due, false));
    EXPECT_FALSE(mandatoryInstallDue(due, true)) << "a sale is open";
    due.busy = true;
    EXPECT_FALSE(mandatoryInstallDue(due, false));
    due.busy = false;
    due.online = false;
    EXPECT_FALSE(mandatoryInstallDue(due, false));
    due.online = true;
    due.lastOutcome = "canceled";
    EXPECT_FALSE(mandatoryInstallDue(due, false)) << "after a cancel it waits for the user";
    // Without this reset the cancel alone would refuse, and the updating case would prove nothing.
    due.lastOutcome.reset();
    due.updating = true;
    EXPECT_FALSE(mandatoryInstallDue(due, false));
    due.updating = false;
    // Still on offer but no longer mandatory, so it must not start by itself.
    due.store->obligatoria = false;
    EXPECT_FALSE(mandatoryInstallDue(due, false));
}
