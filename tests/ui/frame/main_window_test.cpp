/*
 * Builds a fresh MainWindow in each test and reads its widgets by object name, with no engine
 * behind it. The first screen is checked in Spanish and then in other languages, which have to be
 * applied before the window is built. The language is shared by the whole process, so the tests
 * depend on Spanish being put back.
 */
#include <QLabel>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include "ui/frame/main_window.h"
#include "ui/kit/language.h"

TEST(MainWindow, HasTheTillIdentityAndSizeLimits) {
    MainWindow window;
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.windowTitle(), "QuelvoPOS");
    EXPECT_EQ(window.size(), QSize(1366, 800));
    EXPECT_EQ(window.minimumSize(), QSize(1024, 640));
    // Both sides are under the minimum, so 800 becomes 1024 and 480 becomes 640.
    window.resize(800, 480);
    EXPECT_EQ(window.size(), QSize(1024, 640)) << "the window never gets smaller than its minimum";
}

TEST(MainWindow, StartsOnTheWaitScreen) {
    MainWindow window;
    auto* text = window.currentScreen()->findChild<QLabel*>("waitText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QString::fromUtf8("Un momento…"));
    EXPECT_TRUE(text->alignment() & Qt::AlignCenter);
}

TEST(MainWindow, TheWaitScreenSpeaksTheConfiguredLanguage) {
    const struct {
        const char* language;
        const char* text;
    } cases[] = {{"fr", "Un instant…"}, {"en", "One moment…"}, {"ar", "لحظة من فضلك…"}};
    for (const auto& c : cases) {
        ui::applyLanguage(QString::fromLatin1(c.language));
        MainWindow window;
        auto* text = window.currentScreen()->findChild<QLabel*>("waitText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QString::fromUtf8(c.text)) << c.language;
    }
    // Spanish goes back last because StartsOnTheWaitScreen expects it without setting a language
    // itself.
    ui::applyLanguage(QStringLiteral("es"));
}

TEST(MainWindow, BringToFrontRestoresAMinimisedWindowAndLeavesAFrontOneAlone) {
    MainWindow window;
    window.showMaximized();
    window.bringToFront();
    EXPECT_TRUE(window.isMaximized()) << "a window already in front keeps its state";

    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    window.bringToFront();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}
