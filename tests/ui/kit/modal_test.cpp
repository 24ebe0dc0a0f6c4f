// The shared overlay: the page behind it dimmed while it is open, and the
// ways to close it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "find_widget.h"
#include "run_task.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"

namespace {

// Opens a fresh overlay on the same window for each way of closing it, so the second pass also
// shows that the first left the window usable.
TEST(Modal, DimsThePageBehindWhileItIsOpen) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
    QWidget window;
    auto* page = new QWidget(&window);
    window.resize(1024, 640);
    window.show();

    struct Close {
        const char* how;
        // A plain function pointer is enough because the lambdas below capture nothing; each gets
        // its modal as an argument.
        void (*close)(Modal&);
    };
    const Close closes[] = {
        {"×", [](Modal& m) { QTest::mouseClick(m.closeButton(), Qt::LeftButton); }},
        {"Escape", [](Modal& m) { QTest::keyClick(&m, Qt::Key_Escape); }},
    };
    for (const auto& c : closes) {
        // Built on the inner page, yet the scrim is looked up under the window and must match the
        // window's rectangle, not the page's.
        Modal modal(page);
        modal.show();
        auto* scrim = test::child<QWidget>(window, "modalScrim");
        EXPECT_TRUE(scrim->isVisible()) << c.how;
        EXPECT_EQ(scrim->geometry(), window.rect()) << "the whole window is dimmed";
        window.resize(1280, 800);
        // Polled, since the scrim may follow the resize only once events have run.
        EXPECT_TRUE(test::waitUntil([&] { return scrim->geometry() == QRect(0, 0, 1280, 800); }))
            << "and stays so when it changes size";
        window.resize(1024, 640);
        EXPECT_TRUE(test::waitUntil([&] { return scrim->geometry() == QRect(0, 0, 1024, 640); }));

        c.close(modal);
        EXPECT_FALSE(modal.isVisible()) << c.how;
        // The scrim is read after closing, so it must outlive the close itself; only after the
        // loop, with each modal destroyed, is it expected to be gone.
        EXPECT_FALSE(scrim->isVisible()) << "the page is live again once closed: " << c.how;
    }
    EXPECT_EQ(window.findChild<QWidget*>("modalScrim"), nullptr)
        << "a closed overlay leaves nothing behind";
}

// The card stands out from the dimmed page: darker just around its edge,
// the plain dim further away, more below than above (the light is above).
TEST(Modal, IsARaisedCardWithAShadowOnTheDimmedPage) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
    QWidget window;
    window.resize(1024, 640);
    window.show();
    Modal modal(&window);
    modal.resize(400, 300);
    modal.show();
    modal.move(window.mapToGlobal(QPoint(300, 150)));
    auto* scrim = test::child<QWidget>(window, "modalScrim");
    ASSERT_TRUE(test::waitUntil([&] { return modal.isVisible() && scrim->isVisible(); }));
    // Converted through global coordinates into the scrim's own, because the samples below are
    // read from a picture of the scrim.
    const QRect card(scrim->mapFromGlobal(modal.mapToGlobal(QPoint(0, 0))), modal.size());
    // The 8 exceeds the 4 in `away`, so the far samples stay inside the picture, and (4, 4) lies
    // at least `away` from the card on both axes.
    const int room = theme::kShadowSpread + theme::kShadowDrop + 8;
    ASSERT_TRUE(scrim->rect().adjusted(room, room, -room, -room).contains(card)) << "placed inside";

    const QImage dimmed = scrim->grab().toImage();
    // Higher means darker: a lightness of 200 gives 55.
    const auto darkness = [&](int x, int y) { return 255 - dimmed.pixelColor(x, y).lightness(); };
    const int plain = darkness(4, 4);
    const int below = darkness(card.center().x(), card.bottom() + theme::kShadowDrop);
    const int above = darkness(card.center().x(), card.top() - 2);
    const int beside = darkness(card.right() + 3, card.center().y());
    EXPECT_GT(below, plain) << "a shadow under the card";
    EXPECT_GT(beside, plain) << "and beside it";
    EXPECT_GT(below, above) << "falling below it";
    const int away = theme::kShadowSpread + theme::kShadowDrop + 4;
    // Exact equality holds only if the shadow has ended completely at this distance.
    EXPECT_EQ(darkness(card.center().x(), card.bottom() + away), plain)
        << "fading out to the plain dim";
    EXPECT_EQ(darkness(card.right() + away, card.center().y()), plain);
}

}  // namespace
