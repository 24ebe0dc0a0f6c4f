// A drop-down list's open list, as the screens style their lists: the entry
// already chosen must be read in it like the others, not as an empty row.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>

#include "ui/kit/theme.h"

namespace {

// How far the darkest and the lightest pixels of `area` are apart in lightness.
int contrastIn(const QImage& image, const QRect& area) {
    int darkest = 255, lightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int l = QColor(image.pixel(x, y)).lightness();
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    return lightest - darkest;
}

TEST(DropDown, TheChosenEntryIsReadInTheOpenList) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    theme::apply(*app);
    // The settings' fields, and a screen's own sheet that gives the field a
    // background and names no colours for its list.
    const QString sheets[] = {
        theme::fieldStyle(),
        theme::sheet(QStringLiteral("QComboBox { font-size: @fontControl; border: @hairline solid "
                                    "@line; border-radius: @radiusS; padding: 0 @space12;"
                                    " background: @surface; }")),
    };
    for (const QString& style : sheets) {
        SCOPED_TRACE(style.toStdString());
        QWidget window;
        window.resize(400, 300);
        auto* combo = new QComboBox(&window);
        combo->setStyleSheet(style);
        for (const char* speed : {"1200", "9600", "19200", "38400"})
            combo->addItem(QString::fromLatin1(speed));
        combo->setCurrentIndex(1);
        combo->setGeometry(20, 20, 300, theme::kTouchTarget);
        window.show();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const QImage picture = list->viewport()->grab().toImage();
        for (int row = 0; row < combo->count(); ++row) {
            // The middle of the row's start, where its text is, clear of the
            // frame drawn around the current row.
            const QRect rowArea = list->visualRect(combo->model()->index(row, 0));
            const QRect area = QRect(rowArea.left() + 6, rowArea.center().y() - 3,
                                     rowArea.width() / 3, 6) &
                               QRect(QPoint(0, 0), picture.size());
            ASSERT_FALSE(area.isEmpty()) << row;
            EXPECT_GT(contrastIn(picture, area), 80)
                << "row " << row << " (" << combo->itemText(row).toStdString()
                << ") shows no text";
        }
        combo->hidePopup();
    }
}

}  // namespace
