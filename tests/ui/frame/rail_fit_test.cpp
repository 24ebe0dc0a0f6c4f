// The rail in a short window, for an owner who sees every view: the list of
// view buttons shows whole buttons only, at its start and after scrolling
// to its end with the chevron under it.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QLabel>
#include <QToolButton>

#include "demo_backoffice.h"
#include "ui/frame/till_frame.h"

namespace {

class RailFitTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    RailFitTest() : test::DemoBackoffice(QStringLiteral("es"), 20) {}

    // The view buttons shown in part, and those shown whole, in the list's viewport.
    static std::pair<QStringList, QStringList> cutAndWhole(const QAbstractScrollArea& views) {
        QStringList cut, whole;
        const QRect room = views.viewport()->rect();
        for (const QToolButton* button : views.findChildren<QToolButton*>()) {
            if (button->isHidden() || !button->objectName().startsWith(QLatin1String("rail_"))) continue;
            const QRect at(button->mapTo(views.viewport(), QPoint(0, 0)), button->size());
            const QRect shown = at.intersected(room);
            if (shown.isEmpty()) continue;
            (shown == at ? whole : cut) << button->objectName();
        }
        return {cut, whole};
    }
};

TEST_F(RailFitTest, AShortWindowShowsWholeButtonsAndAChevronToTheRest) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1024, 640);
    frame.show();
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    QCoreApplication::processEvents();
    auto* views = test::child<QAbstractScrollArea>(frame, "railViews");
    auto* more = test::child<QToolButton>(*views, "railMore");
    ASSERT_TRUE(more->isVisibleTo(&frame)) << "an owner's views do not fit in 640";
    auto [cut, whole] = cutAndWhole(*views);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(' ').toStdString();
    EXPECT_TRUE(whole.contains("rail_mensajes")) << whole.join(' ').toStdString();

    for (int i = 0; i < 30 && more->isVisibleTo(&frame); ++i) {
        more->click();
        QCoreApplication::processEvents();
        std::tie(cut, whole) = cutAndWhole(*views);
        EXPECT_TRUE(cut.isEmpty()) << i << ": " << cut.join(' ').toStdString();
    }
    EXPECT_FALSE(more->isVisibleTo(&frame));
    EXPECT_TRUE(whole.contains("rail_contabilidad")) << whole.join(' ').toStdString();

    // A taller window has the logo back, and still no button cut.
    EXPECT_FALSE(test::child<QLabel>(frame, "railLogo")->isVisibleTo(&frame));
    frame.resize(1366, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::child<QLabel>(frame, "railLogo")->isVisibleTo(&frame));
    std::tie(cut, whole) = cutAndWhole(*views);
    EXPECT_TRUE(cut.isEmpty());
}

}  // namespace
