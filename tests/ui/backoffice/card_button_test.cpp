// A figure card that is also a button: its style sheet's checked and pressed
// looks must show, or a chosen filter card looks like every other card.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "ui/backoffice/view_parts.h"

namespace {

QColor centre(bo::CardButton& card) {
    const QImage image = card.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(CardButton, ItsStyleSheetsCheckedAndPressedLooksShow) {
    bo::CardButton card;
    card.setObjectName(QStringLiteral("card"));
    card.setAttribute(Qt::WA_StyledBackground);
    card.setCheckable(true);
    card.setStyleSheet(QStringLiteral("#card { background: #ffffff; }"
                                      "#card:checked { background: #ff0000; }"
                                      "#card:pressed { background: #0000ff; }"));
    card.resize(120, 80);
    EXPECT_EQ(centre(card), QColor(0xff, 0xff, 0xff));
    card.setChecked(true);
    EXPECT_EQ(centre(card), QColor(0xff, 0x00, 0x00));
    card.setChecked(false);
    card.setDown(true);
    EXPECT_EQ(centre(card), QColor(0x00, 0x00, 0xff));
}

}  // namespace
