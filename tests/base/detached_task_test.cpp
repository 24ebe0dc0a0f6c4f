/*
 * Checks how detached coroutine work starts and how an exception escaping it becomes a logged
 * warning. Each test installs a WarningLog, launches a coroutine that sleeps, bumps a counter and
 * may throw, then runs the event loop before comparing the captured lines. The counter shows that
 * the work ran, and the lines show how its end was reported.
 */
#include "base/detached_task.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_task.h"

namespace {

// The warnings logged while one of these lives.
class WarningLog {
public:
    WarningLog() {
        // Set before the handler is installed, so the first message already finds its log.
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLog::keep);
    }
    ~WarningLog() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    std::vector<std::string> lines;

private:
    static void keep(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg && s_current) s_current->lines.push_back(message.toStdString());
    }
    // Static because a Qt message handler is a plain function without an object. It holds one log,
    // so two must not live at once.
    static inline WarningLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// Waits `ms`, then ends as `end` says (it throws to fail); counts its ends.
QCoro::Task<void> waitThen(int ms, std::function<void()> end, int* ended) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    // Counted before `end` runs, so an ending that throws is counted too.
    ++*ended;
    end();
}

// Lets the event loop run for `ms`, so that late work gets its turn.
void settle(int ms) {
    test::runTask(QCoro::sleepFor(std::chrono::milliseconds(ms)));
}

TEST(StartDetached, LogsWhatEscapesATaskNobodyAwaitsUnderTheNameOfTheWork) {
    struct Case {
        const char* what;
        int ms;
        std::function<void()> end;
        std::vector<std::string> logged;
    };
    // The thrown 42 is no std::exception and has no message to quote, hence just "odd failed".
    const std::vector<Case> cases = {
        {"quiet", 10, [] {}, {}},
        {"later",
         20,
         [] { throw std::runtime_error("printer gone"); },
         {"later failed: printer gone"}},
        {"odd", 0, [] { throw 42; }, {"odd failed"}},
    };
    for (const Case& c : cases) {
        WarningLog log;
        int ended = 0;
        startDetached(waitThen(c.ms, c.end, &ended), c.what);
        ASSERT_TRUE(test::waitUntil([&] { return ended == 1; })) << c.what;
        // The count rises before the exception leaves the coroutine, so the warning may still be
        // on its way when the wait succeeds.
        settle(10);
        EXPECT_EQ(log.lines, c.logged) << c.what;
    }
}

TEST(StartDetachedLater, StartsTheWorkFromTheEventLoopOnlyWhileTheOwnerLives) {
    for (const bool destroyFirst : {false, true}) {
        WarningLog log;
        auto owner = std::make_unique<QObject>();
        int started = 0;
        int ended = 0;
        startDetachedLater(
            owner.get(),
            [&] {
                ++started;
                return waitThen(
                    0, [] { throw std::runtime_error("no answer"); }, &ended);
            },
            "resolve");
        EXPECT_EQ(started, 0) << "not before the caller has returned to the event loop";
        // Nothing has run yet here, so the queued start finds its owner gone: no work, no warning.
        if (destroyFirst) owner.reset();
        settle(30);
        if (destroyFirst) {
            EXPECT_EQ(started, 0);
            EXPECT_TRUE(log.lines.empty());
        } else {
            EXPECT_EQ(started, 1);
            EXPECT_EQ(ended, 1);
            EXPECT_EQ(log.lines, std::vector<std::string>{"resolve failed: no answer"});
        }
    }
}

// The work of an owner that goes away while it runs: it guards its own uses
// of the owner, and its end is still reported, with nothing of the owner read.
QCoro::Task<void> ownerWork(QPointer<QObject> owner, int* ended) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    ++*ended;
    // The QPointer turns null when the object is destroyed, which makes this check possible after
    // the sleep.
    if (!owner) throw std::runtime_error("owner gone");
    owner->setObjectName(QStringLiteral("done"));
}

TEST(StartDetachedLater, TheOwnersDestructionWhileTheWorkRunsIsSafe) {
    WarningLog log;
    auto owner = std::make_unique<QObject>();
    int ended = 0;
    QObject* raw = owner.get();
    startDetachedLater(
        raw, [raw, &ended] { return ownerWork(QPointer<QObject>(raw), &ended); }, "sync");
    // Long enough for the work to start, well short of its 20 ms sleep, so the owner dies in
    // between.
    settle(5);
    owner.reset();
    ASSERT_TRUE(test::waitUntil([&] { return ended == 1; }));
    settle(10);
    EXPECT_EQ(log.lines, std::vector<std::string>{"sync failed: owner gone"});
}

}  // namespace
