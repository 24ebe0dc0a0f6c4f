// The shared keypad: what its keys type, the masked display and the limits.

#include <gtest/gtest.h>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/kit/keypad.h"

namespace {

void tap(Keypad& pad, const QString& label) {
    QPushButton* button = pad.key(label);
    ASSERT_NE(button, nullptr) << label.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(Keypad, PinEntryIsMaskedLimitedAndSubmittedWithOk) {
    Keypad pad;
    pad.setMasked(true);
    pad.setMaxLength(12);
    pad.show();
    EXPECT_EQ(pad.displayText(), "") << "nothing typed, nothing shown";
    EXPECT_FALSE(pad.key(",")->isVisible());

    for (int i = 0; i < 14; ++i) tap(pad, QString::number(i % 10));
    EXPECT_EQ(pad.text(), "012345678901");
    EXPECT_EQ(pad.displayText(), QString(12, QChar(0x2022)));
    tap(pad, ",");  // hidden: types nothing even when clicked
    tap(pad, "⌫");
    EXPECT_EQ(pad.text(), "01234567890");

    QSignalSpy submitted(&pad, &Keypad::submitted);
    QTest::mouseClick(pad.okButton(), Qt::LeftButton);
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted.at(0).at(0).toString(), "01234567890");

    // A listener may clear the keypad at once without losing what it was given.
    QString received;
    QObject::connect(&pad, &Keypad::submitted, [&](const QString& text) {
        pad.clear();
        received = text;
    });
    pad.setText("4321");
    pad.submit();
    EXPECT_EQ(received, "4321");
    EXPECT_EQ(pad.text(), "");

    EXPECT_EQ(pad.displayText(), "") << "a cleared PIN shows nothing again";
    pad.setMasked(false);
    EXPECT_EQ(pad.displayText(), "0") << "an amount reads 0 when empty";
    pad.setMasked(true);

    pad.setOkEnabled(false);
    QTest::keyClick(&pad, Qt::Key_Return);
    pad.setOkEnabled(true);
    pad.setEnabled(false);
    QTest::keyClick(&pad, Qt::Key_Return);
    tap(pad, "5");
    EXPECT_EQ(submitted.count(), 2);
    EXPECT_EQ(pad.text(), "");
}

TEST(Keypad, DecimalCommaOnlyWhereAllowedAndOnlyOnce) {
    struct Case {
        bool decimals;
        QStringList keys;
        QString text;
    };
    const Case cases[] = {
        {true, {"1", ",", "5", ",", "0"}, "1,50"},
        {true, {",", "5"}, "0,5"},
        {false, {"1", ",", "5"}, "15"},
        {true, {"⌫", "⌫"}, ""},
    };
    for (const auto& c : cases) {
        Keypad pad;
        pad.setDecimals(c.decimals);
        pad.show();
        for (const auto& key : c.keys) pad.press(key);
        EXPECT_EQ(pad.text(), c.text) << c.keys.join(' ').toStdString();
    }
}

// Entry is by touch only: a scanner types like a keyboard, and what it types
// must reach the search box instead of a keypad on screen.
TEST(Keypad, ReadsNoPhysicalKeysAndTakesNoFocus) {
    Keypad typed;
    typed.setDecimals(true);
    typed.show();
    EXPECT_EQ(typed.focusPolicy(), Qt::NoFocus);
    QSignalSpy submitted(&typed, &Keypad::submitted);
    QTest::keyClicks(&typed, "12.3.4");
    QTest::keyClick(&typed, Qt::Key_Backspace);
    QTest::keyClick(&typed, Qt::Key_Return);
    QTest::keyClick(&typed, Qt::Key_Enter);
    EXPECT_EQ(typed.text(), "");
    EXPECT_EQ(submitted.count(), 0);
}

}  // namespace
