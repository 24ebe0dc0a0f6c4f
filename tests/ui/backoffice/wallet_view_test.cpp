// The wallet against the demo server: the owner's balances and movements, the
// wallet that is not active, the top-up through the panel, and offline only
// the notice. Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>

#include "backoffice/wallet/wallet.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "text_room.h"
#include "ui/backoffice/wallet/wallet_view.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

// Drives the wallet view against a demo server and compares what its labels and its movements
// model show with the expected texts. Each test starts an engine, puts an EngineLink on it and
// builds the view over both, then waits until the wallet record has arrived before reading
// anything. From there the tests change one thing at a time: the language, the online flag of the
// engine state, the account or the window size. The expected texts go through the same i18n
// functions as the till's own, so the checks follow the translations.
class WalletViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    WalletViewTest() : test::DemoBackoffice(QStringLiteral("both")) {}
};

TEST_F(WalletViewTest, TheOwnersBalancesAndMovementsAndTheTopUp) {
    Engine& e = start();
    EngineLink link(e);
    WalletView view(e, link);
    view.resize(1366, 720);
    view.show();
    // The record turns into a JSON object only once it has loaded. The wait is an ASSERT because
    // the checks after it would otherwise read labels with no figures in them.
    ASSERT_TRUE(test::waitUntil([&] { return view.walletRecord().is_object(); }));
    EXPECT_EQ(test::shownText(view, "walletAvailable"), i18n::leftToRightRun("137,30 €"));
    // The two amounts differ by 16,20, so swapping the available amount and the balance would fail
    // here.
    EXPECT_EQ(test::shownText(view, "walletBalance"), i18n::leftToRightRun("121,10 €"));
    // The number is kept whole on one line, left to right.
    EXPECT_EQ(test::shownText(view, "walletNumber"),
              i18n::t("wallet.number", {{"n", i18n::leftToRightRun(QStringLiteral("QW\u00A04821\u00A00093\u00A017"))}}));
    EXPECT_TRUE(test::shownText(view, "walletInactive").isEmpty());
    wallet::MovementsModel* model = view.movements();
    // Asserted rather than expected, because the checks below read up to row 8, the last of the
    // nine.
    ASSERT_EQ(model->rowCount(), 9);
    EXPECT_EQ(model->index(0, 1).data().toString(), i18n::t("wallet.mv.cash"));
    EXPECT_EQ(model->index(2, 1).data().toString(), i18n::t("wallet.mv.order"));
    EXPECT_EQ(model->index(8, 1).data().toString(), i18n::t("wallet.mv.other"));  // an unknown type
    // Column 2 holds the amount, and money coming in carries an explicit plus sign.
    EXPECT_EQ(model->index(0, 2).data().toString(), "+50,00 €");
    // The spy has to exist before the click, as it records only signals emitted after its
    // construction.
    QSignalSpy panel(&view, &WalletView::panelRequested);
    test::child<QPushButton>(view, "walletTopup")->click();
    ASSERT_EQ(panel.count(), 1);
    // The first argument of the first emission: the section the panel is asked to open.
    EXPECT_EQ(panel.at(0).at(0).toString(), "cartera");
    test::screenshot(view, "wallet-es-1366");
    ui::applyLanguage(QStringLiteral("ar"));
    view.resize(1024, 560);
    test::screenshot(view, "wallet-ar-1024");

    // Nothing is waited for after the patch, so the view has to react within the call. The figures
    // must disappear although their record is already loaded.
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_TRUE(test::child<QLabel>(view, "walletOffline")->isVisibleTo(&view));
    EXPECT_FALSE(test::child<QWidget>(view, "walletFigures")->isVisibleTo(&view));
    EXPECT_FALSE(test::child<QPushButton>(view, "walletTopup")->isEnabled());
}

// The movements' dates follow the till's rule for numbers: Arabic as written
// in Algeria, with Latin digits, like every other view.
TEST_F(WalletViewTest, InArabicTheMovementsDatesHaveLatinDigits) {
    Engine& e = start();
    EngineLink link(e);
    WalletView view(e, link);
    view.resize(1024, 600);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.walletRecord().is_object(); }));
    ui::applyLanguage(QStringLiteral("ar"));
    QCoreApplication::processEvents();
    wallet::MovementsModel* model = view.movements();
    ASSERT_EQ(model->rowCount(), 9);
    // The second pattern covers both Unicode blocks of Arabic digits, U+0660 to U+0669 and U+06F0
    // to U+06F9.
    const QRegularExpression latin(QStringLiteral("[0-9]")), arabicIndic(QStringLiteral("[\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]"));
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString date = model->index(row, 0).data().toString();
        // Both halves are needed: the first alone would accept a date that mixes the two kinds of
        // digits, the second alone an empty one.
        EXPECT_TRUE(date.contains(latin) && !date.contains(arabicIndic)) << row << " " << date.toStdString();
    }
}

TEST_F(WalletViewTest, AWalletThatIsNotActiveShowsItsPill) {
    Engine& e = start("duena@demo.quelvo.test", "Demo-duena-2026", "sel_dz_alger", "reg_dz_1");
    EngineLink link(e);
    WalletView view(e, link);
    view.resize(1024, 600);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.walletRecord().is_object(); }));
    EXPECT_EQ(test::shownText(view, "walletInactive"), i18n::t("wallet.inactive"));
    // The pill does not replace the figures: the amount is still shown, in dinars and without a
    // thousands separator.
    EXPECT_EQ(test::shownText(view, "walletAvailable"), i18n::leftToRightRun("13730,00 DA"));
    test::screenshot(view, "wallet-dz-es-1024");
}

TEST_F(WalletViewTest, Screens) {
    Engine& e = start();
    EngineLink link(e);
    WalletView view(e, link);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.walletRecord().is_object(); }));
    // One view lives through all the combinations, so each pass also tests the change from the
    // previous language and size.
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        view.resize(size);
        EXPECT_EQ(view.layoutDirection(), lang == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        // The amounts read left to right in every language.
        EXPECT_EQ(test::shownText(view, "walletAvailable"), i18n::leftToRightRun("137,30 €"));
        // Lets the pending layout work finish, since the next check measures the widgets as they
        // are laid out.
        QCoreApplication::processEvents();
        // Compared as joined text so that a failure prints the faults themselves; an empty string
        // means none were found.
        EXPECT_EQ(test::textRoomFaults(view).join('\n'), QString());
        test::screenshot(view, QStringLiteral("wallet-%1-%2").arg(lang).arg(size.width()));
    });
}

}  // namespace
