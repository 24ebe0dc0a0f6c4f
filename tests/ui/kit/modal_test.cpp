// The shared overlay: the page behind it dimmed while it is open, and the
// ways to close it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "find_widget.h"
#include "run_task.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"

namespace {

TEST(Modal, DimsThePageBehindWhileItIsOpen) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
    QWidget window;
    auto* page = new QWidget(&window);
    window.resize(1024, 640);
    window.show();

    struct Close {
        const char* how;
        void (*close)(Modal&);
    };
    const Close closes[] = {
        {"×", [](Modal& m) { QTest::mouseClick(m.closeButton(), Qt::LeftButton); }},
        {"Escape", [](Modal& m) { QTest::keyClick(&m, Qt::Key_Escape); }},
    };
    for (const auto& c : closes) {
        // Built anew in each round and destroyed at its end, so both ways of closing start from a
        // fresh overlay and the check after the loop runs with no modal alive.
        Modal modal(page);
        modal.show();
        // The modal is given the page, but the scrim is looked up from the window and must fill
        // it. The page is never resized here, so a scrim fitted to the page would be too small.
        auto* scrim = test::child<QWidget>(window, "modalScrim");
        EXPECT_TRUE(scrim->isVisible()) << c.how;
        EXPECT_EQ(scrim->geometry(), window.rect()) << "the whole window is dimmed";
        window.resize(1280, 800);
        EXPECT_TRUE(test::waitUntil([&] { return scrim->geometry() == QRect(0, 0, 1280, 800); }))
            << "and stays so when it changes size";
        // Back to the starting size, so that the second round's check against the window begins
        // from the same 1024 by 640.
        window.resize(1024, 640);
        EXPECT_TRUE(test::waitUntil([&] { return scrim->geometry() == QRect(0, 0, 1024, 640); }));

        c.close(modal);
        EXPECT_FALSE(modal.isVisible()) << c.how;
        EXPECT_FALSE(scrim->isVisible()) << "the page is live again once closed: " << c.how;
    }
    EXPECT_EQ(window.findChild<QWidget*>("modalScrim"), nullptr)
        << "a closed overlay leaves nothing behind";
}

}  // namespace
