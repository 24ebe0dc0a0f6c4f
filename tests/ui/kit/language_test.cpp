// Switching the interface language at run time: direction of every window at
// once, left-to-right islands for amounts, and the embedded fonts.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

class LanguageChangeCounter : public QLabel {
public:
    using QLabel::QLabel;
    int changes = 0;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++changes;
            setText(i18n::t("session.title"));
        }
        QLabel::changeEvent(event);
    }
};

// A small till-like panel: a heading, a row with a label and an amount, an
// e-mail field and two buttons.
struct SamplePanel {
    QWidget window;
    LanguageChangeCounter* heading = new LanguageChangeCounter(&window);
    QLabel* totalLabel = new QLabel(&window);
    QLabel* amount = new QLabel(QStringLiteral("-1.234,50 €"), &window);
    QLineEdit* email = new QLineEdit(QStringLiteral("caja@tienda.es"), &window);
    QPushButton* first = new QPushButton(&window);
    QPushButton* second = new QPushButton(&window);

    SamplePanel() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(heading);
        auto* totalRow = new QHBoxLayout;
        totalRow->addWidget(totalLabel);
        totalRow->addStretch();
        totalRow->addWidget(amount);
        column->addLayout(totalRow);
        column->addWidget(email);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(first);
        buttons->addWidget(second);
        column->addLayout(buttons);
        ui::keepLeftToRight(amount);
        ui::keepLeftToRight(email);
        retranslate();
        window.resize(520, 300);
    }
    void retranslate() {
        heading->setText(i18n::t("session.title"));
        totalLabel->setText(i18n::t("sale.total"));
        first->setText(i18n::t("session.cash_in"));
        second->setText(i18n::t("session.cash_out"));
    }
};

class LanguageSwitch : public ::testing::Test {
protected:
    void TearDown() override { ui::applyLanguage(QStringLiteral("es")); }
};

}  // namespace

TEST_F(LanguageSwitch, ArabicMirrorsEveryWindowAtOnceAndBack) {
    SamplePanel panel;
    panel.window.show();
    QSignalSpy changed(ui::languageNotifier(), &ui::LanguageNotifier::languageChanged);

    ui::applyLanguage(QStringLiteral("ar"));
    // No event loop turn, no restart: the direction is already there.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(i18n::currentLanguage(), "ar");
    EXPECT_TRUE(panel.window.isRightToLeft());
    EXPECT_TRUE(panel.first->isRightToLeft());
    EXPECT_EQ(panel.heading->changes, 1) << "widgets are told to re-read their texts";
    EXPECT_EQ(panel.heading->text(), i18n::translate("ar", "session.title"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "ar");

    // Amounts and addresses keep reading left to right.
    EXPECT_EQ(panel.amount->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(panel.email->layoutDirection(), Qt::LeftToRight);

    // The layout is mirrored: the first button of a row now sits on the right.
    panel.window.layout()->activate();
    EXPECT_GT(panel.first->x(), panel.second->x());
    EXPECT_LT(panel.amount->x(), panel.totalLabel->x());

    ui::applyLanguage(QStringLiteral("es"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_FALSE(panel.window.isRightToLeft());
    panel.window.layout()->activate();
    EXPECT_LT(panel.first->x(), panel.second->x());
    EXPECT_EQ(panel.heading->text(), QStringLiteral("Caja"));
}

TEST_F(LanguageSwitch, WindowsOpenedLaterFollowAndUnknownCodesMeanSpanish) {
    ui::applyLanguage(QStringLiteral("ar"));
    QWidget later;
    EXPECT_TRUE(later.isRightToLeft());

    ui::applyLanguage(QStringLiteral("de"));
    EXPECT_EQ(i18n::currentLanguage(), "es");
    EXPECT_FALSE(later.isRightToLeft());
}

TEST(Theme, RegistersInterAndNotoSansArabicAndSetsTheFont) {
    const QStringList loaded = theme::registerFonts();
    EXPECT_TRUE(loaded.contains("Inter")) << loaded.join(", ").toStdString();
    EXPECT_TRUE(loaded.contains("Noto Sans Arabic")) << loaded.join(", ").toStdString();
    EXPECT_TRUE(QFontDatabase::writingSystems("Noto Sans Arabic").contains(QFontDatabase::Arabic));

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QFont before = QApplication::font();
    const QString sheetBefore = app->styleSheet();
    theme::apply(*app);
    EXPECT_EQ(QApplication::font().families(), (QStringList{"Inter", "Noto Sans Arabic"}));
    QPushButton button(QStringLiteral("OK"));
    button.ensurePolished();
    EXPECT_GE(button.sizeHint().height(), theme::kTouchTarget) << "touch targets are large";
    app->setStyleSheet(sheetBefore);
    QApplication::setFont(before);
}

// Renders the sample panel in Arabic with the till's theme, for a person to look
// at, and checks that the Arabic heading was drawn with real glyphs.
TEST_F(LanguageSwitch, ArabicScreenshot) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QFont before = QApplication::font();
    const QString sheetBefore = app->styleSheet();
    theme::apply(*app);
    ui::applyLanguage(QStringLiteral("ar"));

    SamplePanel panel;
    panel.window.show();
    panel.window.layout()->activate();
    const QImage image = panel.window.grab().toImage();
    const QString dir = QStringLiteral(QUELVO_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + "/language_ar.png"));

    // The Arabic text is covered by the loaded fonts (no boxes in place of letters).
    const QFontMetrics metrics(QApplication::font());
    for (const QChar c : i18n::translate("ar", "session.cash_in")) {
        if (c.isSpace()) continue;
        EXPECT_TRUE(metrics.inFontUcs4(c.unicode())) << std::hex << int(c.unicode());
    }
    // Something was drawn in the heading's area.
    const QRect area = panel.heading->geometry();
    const QRgb background = image.pixel(area.left(), area.top());
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) inked += image.pixel(x, y) != background;
    }
    EXPECT_GT(inked, 20);
    app->setStyleSheet(sheetBefore);
    QApplication::setFont(before);
}
