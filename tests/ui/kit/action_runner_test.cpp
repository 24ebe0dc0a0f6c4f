/*
 * Drives a runner with small coroutines that wait on a timer and then return or throw, so a test
 * can look at it both while an action is pending and after it has ended. Each action is handed
 * over as a callable that makes the coroutine, which lets a refused run leave it uncalled. Where
 * the outcome matters, the test waits for busy to drop and then reads the error text, empty after
 * success. The error text function is shared by the whole program, so a test that replaces it must
 * put the default back.
 */
#include <gtest/gtest.h>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "ui/kit/action_runner.h"

namespace {

QCoro::Task<void> succeedAfter(int ms, int* runs) {
    // Counted before the first suspension, so a run shows up as soon as the coroutine starts,
    // whether or not the timer ever fires.
    ++*runs;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// The error is taken by value so that it lives in the coroutine's frame across the wait; a
// reference to the caller's temporary would dangle by the time of the throw.
template <typename Error>
QCoro::Task<void> failAfter(int ms, Error error) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    throw error;
}

TEST(ActionRunner, IsBusyWhileTheActionRunsAndRefusesASecondOne) {
    ActionRunner runner;
    int runs = 0;
    std::vector<bool> busyChanges;
    QObject::connect(&runner, &ActionRunner::busyChanged,
                     [&](bool busy) { busyChanges.push_back(busy); });
    bool ok = false;
    QObject::connect(&runner, &ActionRunner::finished, [&](bool result) { ok = result; });

    ASSERT_TRUE(runner.run([&runs] { return succeedAfter(50, &runs); }));
    EXPECT_TRUE(runner.busy());
    // The refused action would count itself at once if it were started, so runs staying at 1 shows
    // that its coroutine never began.
    EXPECT_FALSE(runner.run([&runs] { return succeedAfter(0, &runs); }))
        << "a second press does nothing";
    ASSERT_TRUE(test::waitUntil([&] { return !runner.busy(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(runner.error().isEmpty());
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
}

TEST(ActionRunner, ShowsAFailureThroughTheErrorTextRuleAndClearsItOnTheNextRun) {
    ActionRunner runner;
    setErrorTextFunction([](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const NetworkError&) {
            return QStringLiteral("sin red");
        } catch (...) {
            return QStringLiteral("otro");
        }
    });
    ASSERT_TRUE(runner.run([] { return failAfter(10, NetworkError()); }));
    ASSERT_TRUE(test::waitUntil([&] { return !runner.busy(); }));
    EXPECT_EQ(runner.error(), "sin red");

    int runs = 0;
    runner.run([&runs] { return succeedAfter(50, &runs); });
    EXPECT_TRUE(runner.error().isEmpty())
        << "the previous error goes as soon as a new action starts";
    ASSERT_TRUE(test::waitUntil([&] { return !runner.busy(); }));
    // Left in place, the lambda would go on answering in Spanish stubs, and the next test expects
    // the catalogue's texts.
    setErrorTextFunction(nullptr);
}

TEST(ActionRunner, ShowsFailuresWithTheCatalogueRuleByDefault) {
    i18n::setCurrentLanguage("es");
    ActionRunner runner;
    const std::pair<std::function<QCoro::Task<void>()>, QString> cases[] = {
        {[] { return failAfter(0, NetworkError()); }, "No hay conexión con Quelvo."},
        {[] { return failAfter(0, CodeError("not_ready")); },
         "La caja no está lista: comprueba que está abierta."},
        {[] {
             return failAfter(0, ApiError(409, "La caja ya está abierta", std::nullopt, nullptr));
         },
         "La caja ya está abierta"},
        {[] { return failAfter(0, std::runtime_error("El equipo no tiene serie")); },
         "El equipo no tiene serie"},
    };
    for (const auto& [start, text] : cases) {
        ASSERT_TRUE(runner.run(start));
        ASSERT_TRUE(test::waitUntil([&] { return !runner.busy(); }));
        EXPECT_EQ(runner.error(), text);
    }
}

TEST(ActionRunner, ARunnerThatGoesAwayMidActionIsLeftAlone) {
    auto runner = std::make_unique<ActionRunner>();
    int runs = 0;
    runner->run([&runs] { return succeedAfter(30, &runs); });
    runner.reset();
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(80);
    // The 80 ms wait outlasts the action's 30 ms, so its timer comes due while the test is still
    // watching and while runs, which the action points to, still exists.
    ASSERT_TRUE(test::waitUntil([&] { return !wait.isActive(); }));
    EXPECT_EQ(runs, 1);
}

}  // namespace
