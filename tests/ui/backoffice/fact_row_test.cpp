// A detail pane's fact in a right-to-left pane: its value sits at the start
// (right) side while it fits, and a word with nowhere to break that is wider
// than the column (an e-mail) shows its beginning, cut at its end, rather
// than losing its first letters off the left edge.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>

#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"

namespace {

// The value's label as painted, against a plain label with the same text
// placed by hand on the side expected.
QImage painted(QLabel& label) { return label.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(FactRow, InARightToLeftPaneAWordTooWideForItsColumnShowsItsBeginning) {
    const Qt::LayoutDirection before = QApplication::layoutDirection();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const QString email = i18n::leftToRightRun(QStringLiteral("marta@correo.demo.quelvo.test"));
    struct Case {
        int paneWidth;
        Qt::Alignment side;
    };
    for (const Case& c : {Case{260, Qt::AlignLeft}, Case{900, Qt::AlignRight}}) {
        QWidget pane;
        auto* facts = new QGridLayout(&pane);
        QLabel* value = bo::addFact(facts, &pane, QStringLiteral("caption"), QStringLiteral("الزبون"),
                                    QStringLiteral("value"), email);
        pane.resize(c.paneWidth, 120);
        pane.show();
        facts->activate();
        QApplication::processEvents();

        QLabel expected;
        expected.setWordWrap(true);
        expected.setTextFormat(Qt::PlainText);
        expected.setText(email);
        expected.setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | c.side);
        expected.resize(value->size());
        EXPECT_EQ(painted(*value), painted(expected)) << "pane " << c.paneWidth << " px, value " << value->width() << " px";

        // Room again: back at the start side.
        if (c.side == Qt::AlignLeft) {
            pane.resize(900, 120);
            facts->activate();
            QApplication::processEvents();
            expected.setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | Qt::AlignRight);
            expected.resize(value->size());
            EXPECT_EQ(painted(*value), painted(expected));
        }
    }
    QApplication::setLayoutDirection(before);
}

}  // namespace
