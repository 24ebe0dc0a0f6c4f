/*
 * Builds the screen shown when the till's data cannot be opened and checks its texts, the failure
 * line and that it offers no control to use. No engine or store is needed, as the screen takes
 * only an error text. Each test sets the process-wide language before building its screen and
 * saves a picture at the end.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "qt_print.h"
#include "ui/account/local_data_screen.h"
#include "ui/kit/theme.h"

namespace {

TEST(LocalDataScreen, ShowsTitleTextAndTheFailureAndOffersNothingToDo) {
    theme::apply(*qobject_cast<QApplication*>(QApplication::instance()));
    i18n::setCurrentLanguage("es");
    LocalDataScreen screen;
    screen.resize(1366, 800);
    auto* title = screen.findChild<QLabel*>("localDataTitle");
    auto* text = screen.findChild<QLabel*>("localDataText");
    auto* error = screen.findChild<QLabel*>("localDataError");
    ASSERT_TRUE(title && text && error);
    EXPECT_EQ(title->text(), i18n::t("local_data.title"));
    EXPECT_EQ(title->text(), "No se pueden abrir los datos de la caja");
    EXPECT_EQ(text->text(), i18n::t("local_data.text"));
    EXPECT_TRUE(text->text().contains(QString::fromLatin1(kSupportEmail))) << "the text names the support address";

    screen.show();
    // A child is visible only once its parent is shown, so this check means something only after
    // show().
    EXPECT_FALSE(error->isVisible()) << "no empty line before a failure is known";
    screen.setErrorText("local_data:device:event:0000000012");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "local_data:device:event:0000000012");
    // Compares the sizes really used after font matching, not the ones asked for.
    EXPECT_LT(error->fontInfo().pixelSize(), text->fontInfo().pixelSize()) << "the detail is in smaller type";

    EXPECT_TRUE(screen.findChildren<QAbstractButton*>().isEmpty());
    EXPECT_TRUE(screen.findChildren<QLineEdit*>().isEmpty());
    // Goes through nested children too, so that the Tab key finds nothing to stop at.
    for (QWidget* child : screen.findChildren<QWidget*>()) {
        EXPECT_FALSE(child->focusPolicy() & Qt::TabFocus) << child->objectName().toStdString();
    }

    // For looking at: build/<preset>/screens/local_data.png
    QDir().mkpath(QStringLiteral(QUELVO_BIN_DIR "/../screens"));
    screen.grab().save(QStringLiteral(QUELVO_BIN_DIR "/../screens/local_data.png"));
}

TEST(LocalDataScreen, TextsFollowTheLanguage) {
    i18n::setCurrentLanguage("ar");
    LocalDataScreen screen;
    screen.setLayoutDirection(Qt::RightToLeft);
    screen.setErrorText("data_key");
    screen.resize(1366, 800);
    auto* title = screen.findChild<QLabel*>("localDataTitle");
    EXPECT_EQ(title->text(), i18n::translate("ar", "local_data.title"));
    EXPECT_TRUE(screen.findChild<QLabel*>("localDataText")->text().contains(QString::fromLatin1(kSupportEmail)));
    screen.grab().save(QStringLiteral(QUELVO_BIN_DIR "/../screens/local_data_ar.png"));
    // Puts Spanish back for the tests that run after this one.
    i18n::setCurrentLanguage("es");
}

}  // namespace
