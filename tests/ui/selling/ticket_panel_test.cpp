// The ticket panel driven by touch: line controls, the line discount keypad,
// emptying, the total and the charge button's states. Set QUELVO_SCREENSHOTS
// to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "find_widget.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "ui/kit/keypad.h"
#include "ui/kit/language.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"
#include "ui/selling/serial_dialog.h"
#include "ui/selling/ticket_panel.h"

using namespace selling;

namespace {

Json article(const std::string& id, const std::string& title, double price) {
    return Json{
        {"inventory_item_id", id}, {"title", title},      {"sku", "SKU-" + id}, {"ean", nullptr},
        {"price", price},          {"tax_rate", 21},      {"stock", 4},         {"tracked", false},
        {"weighed", false},        {"thumbnail", nullptr}};
}

Cart sample() {
    Cart cart = addToCart({}, article("a1", "Café con leche", 1.80)).lines;
    cart = addToCart(cart, article("a1", "Café con leche", 1.80)).lines;
    Json phone = article("p1", "Teléfono Nébula 5G", 199);
    phone["tracked"] = true;
    cart = addToCart(cart, phone, SerialUnit{"350000000201349", "loc1"}).lines;
    return cart;
}

class TicketPanelTest : public ::testing::Test {
protected:
    TicketPanelTest() {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        panel.resize(420, 700);
        panel.show();
        QObject::connect(&panel, &TicketPanel::cartChanged,
                         [this](const Cart& cart) {
                             last = cart;
                             ++edits;
                         });
    }

    TicketPanel panel;
    Cart last;
    int edits = 0;
};

TEST_F(TicketPanelTest, LineControlsEditTheCart) {
    panel.setCart(sample());
    ASSERT_EQ(panel.cart().size(), 2u);
    EXPECT_EQ(panel.totalText(), "202,60 €");
    const std::string unitKey = "s:350000000201349";
    EXPECT_FALSE(test::child<QPushButton>(panel, {"line:s:350000000201349", "more"})->isEnabled())
        << "a unit is sold once";

    QTest::mouseClick(test::child<QPushButton>(panel, {"line:i:a1", "more"}), Qt::LeftButton);
    EXPECT_EQ(last.front().quantity, 3);
    EXPECT_EQ(panel.totalText(), "204,40 €");
    QTest::mouseClick(test::child<QPushButton>(panel, {"line:i:a1", "less"}), Qt::LeftButton);
    QTest::mouseClick(test::child<QPushButton>(panel, {"line:i:a1", "less"}), Qt::LeftButton);
    EXPECT_EQ(last.front().quantity, 1);
    QTest::mouseClick(test::child<QPushButton>(panel, {"line:i:a1", "less"}), Qt::LeftButton);
    ASSERT_EQ(last.size(), 1u) << "one less at quantity 1 removes the line";
    EXPECT_EQ(last.front().key, unitKey);
    EXPECT_EQ(panel.findChild<QWidget*>("line:i:a1"), nullptr);
}

// A scan changes one line: the rows of the others stay as they are, in the
// cart's order, and only the changed line's row is built again.
TEST_F(TicketPanelTest, OnlyTheChangedLineIsBuiltAgain) {
    const auto row = [this](const std::string& key) {
        return panel.findChild<QWidget*>(QStringLiteral("line:") + QString::fromStdString(key));
    };
    const auto quantityShown = [&](const std::string& key) {
        return row(key)->findChild<QLabel*>(QStringLiteral("quantity"))->text();
    };
    Cart cart = sample();
    panel.setCart(cart);
    QWidget* coffee = row("i:a1");
    QWidget* phone = row("s:350000000201349");
    ASSERT_TRUE(coffee && phone);

    cart = addToCart(cart, article("t1", "Té verde", 2.10)).lines;
    panel.setCart(cart);
    EXPECT_EQ(row("i:a1"), coffee);
    EXPECT_EQ(row("s:350000000201349"), phone);
    ASSERT_NE(row("i:t1"), nullptr);

    cart = addToCart(cart, article("a1", "Café con leche", 1.80)).lines;
    panel.setCart(cart);
    EXPECT_NE(row("i:a1"), coffee) << "a new quantity is a new row";
    EXPECT_EQ(quantityShown("i:a1"), "3");
    EXPECT_EQ(row("s:350000000201349"), phone);
    EXPECT_EQ(panel.totalText(), "206,50 €");

    // The rows stand in the cart's order, whatever was kept.
    std::reverse(cart.begin(), cart.end());
    cart.pop_back();
    panel.setCart(cart);
    QCoreApplication::processEvents();
    EXPECT_EQ(row("i:a1"), nullptr) << "a removed line leaves no row";
    std::vector<QWidget*> shown;
    for (QWidget* child : panel.findChildren<QWidget*>()) {
        if (child->objectName().startsWith(QStringLiteral("line:"))) shown.push_back(child);
    }
    panel.grab();  // lays the rows out
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->objectName(), "line:i:t1");
    EXPECT_EQ(shown[1]->objectName(), "line:s:350000000201349");

    // Another language builds every row with its texts.
    ui::applyLanguage(QStringLiteral("fr"));
    EXPECT_NE(row("s:350000000201349"), phone);
    EXPECT_EQ(test::child<QPushButton>(panel, {"line:i:t1", "less"})->toolTip(),
              i18n::t(QStringLiteral("sale.less")));
    ui::applyLanguage(QStringLiteral("es"));
}

TEST_F(TicketPanelTest, TheLineDiscountKeypadSetsThePercent) {
    panel.setCart(sample());
    QTest::mouseClick(test::child<QPushButton>(panel, {"line:s:350000000201349", "discount"}),
                      Qt::LeftButton);
    Keypad* pad = test::child<Keypad>(panel, "keypad");
    ASSERT_TRUE(pad);
    auto* dialog = qobject_cast<Modal*>(pad->window());
    ASSERT_TRUE(dialog) << "the shared overlay: the page dimmed behind a raised card";
    EXPECT_EQ(dialog->objectName(), "lineDiscountDialog");
    EXPECT_EQ(dialog->title(), i18n::t("sale.discount"));
    EXPECT_EQ(pad->text(), "") << "no discount yet: the keypad starts empty";
    for (const char* key : {"1", "2", ",", "5"}) QTest::mouseClick(pad->key(key), Qt::LeftButton);
    test::screenshot(*pad->window(), "line_discount_es");
    QTest::mouseClick(pad->okButton(), Qt::LeftButton);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_DOUBLE_EQ(last.back().discount_percent, 12.5);
    EXPECT_EQ(panel.totalText(), "177,73 €");  // 3,60 + 199 less 12,5 %
    // The line says the discount once, with one percent sign, the marks that
    // keep it left to right aside.
    QString detail = test::child<QLabel>(panel, {"line:s:350000000201349", "detail"})->text();
    detail.remove(QChar(0x2066)).remove(QChar(0x2069));
    EXPECT_EQ(detail, QString::fromUtf8("199,00 € −12,5 % · 350000000201349"));

    // Opened again it shows the percent with a comma; emptying it removes the discount.
    // The closed dialog goes first, so that its keypad is not the one found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(panel.findChild<Keypad*>(), nullptr);
    QTest::mouseClick(test::child<QPushButton>(panel, {"line:s:350000000201349", "discount"}),
                      Qt::LeftButton);
    pad = test::child<Keypad>(panel, "keypad");
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->text(), "12,5");
    for (int i = 0; i < 4; ++i) QTest::mouseClick(pad->key("⌫"), Qt::LeftButton);
    QTest::mouseClick(pad->okButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(last.back().discount_percent, 0);

    // Escape closes it and changes nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before = edits;
    QTest::mouseClick(test::child<QPushButton>(panel, {"line:s:350000000201349", "discount"}),
                      Qt::LeftButton);
    pad = test::child<Keypad>(panel, "keypad");
    ASSERT_TRUE(pad);
    QTest::mouseClick(pad->key("7"), Qt::LeftButton);
    QTest::keyClick(pad->window(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.findChild<Keypad*>(), nullptr);
    EXPECT_EQ(edits, before);
    EXPECT_DOUBLE_EQ(last.back().discount_percent, 0);
}

TEST_F(TicketPanelTest, EveryOkButtonSpeaksTheInterfaceLanguage) {
    panel.setCart(sample());
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("es"), QStringLiteral("fr")}) {
        SCOPED_TRACE(lang.toStdString());
        ui::applyLanguage(lang);
        QTest::mouseClick(test::child<QPushButton>(panel, {"line:s:350000000201349", "discount"}),
                          Qt::LeftButton);
        Keypad* pad = test::child<Keypad>(panel, "keypad");
        EXPECT_EQ(pad->okButton()->text(), i18n::t("ok")) << "the line discount";
        pad->window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        SerialDialog serial(QStringLiteral("Teléfono"));
        EXPECT_EQ(test::child<QPushButton>(serial, "ok")->text(), i18n::t("ok")) << "the serial";

        Keypad plain;
        EXPECT_EQ(plain.okButton()->text(), i18n::t("ok")) << "a keypad given no text";
    }
    EXPECT_EQ(i18n::t("ok"), "OK");
    ui::applyLanguage(QStringLiteral("ar"));
    EXPECT_EQ(i18n::t("ok"), QString::fromUtf8("موافق"));
    Keypad plain;
    ui::applyLanguage(QStringLiteral("es"));
    EXPECT_EQ(plain.okButton()->text(), "Aceptar") << "follows a change of language";
}

TEST_F(TicketPanelTest, EmptyingAndChargingFollowTheCartAndThePage) {
    QSignalSpy charge(&panel, &TicketPanel::chargeRequested);
    EXPECT_FALSE(panel.chargeButton()->isEnabled());
    EXPECT_TRUE(panel.clearButton()->isHidden());
    panel.setCart(sample());
    EXPECT_TRUE(panel.chargeButton()->isEnabled());
    panel.setChargeAllowed(false);  // e.g. a pending charge exists
    EXPECT_FALSE(panel.chargeButton()->isEnabled());
    panel.setChargeAllowed(true);
    QTest::mouseClick(panel.chargeButton(), Qt::LeftButton);
    EXPECT_EQ(charge.count(), 1);

    panel.setBanner("Hay un cobro con tarjeta por resolver");
    ui::applyLanguage(QStringLiteral("ar"));
    test::screenshot(panel, "ticket_panel_ar");
    ui::applyLanguage(QStringLiteral("es"));
    test::screenshot(panel, "ticket_panel_es");

    QTest::mouseClick(panel.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(last.empty());
    EXPECT_EQ(panel.totalText(), "0,00 €");
    EXPECT_FALSE(panel.chargeButton()->isEnabled());
}

}  // namespace

// A scan onto a long ticket adds its line below the visible part, or counts up
// a line scrolled out of sight: either way the panel brings that line into view.
TEST_F(TicketPanelTest, TheLineAScanChangedIsScrolledIntoView) {
    auto visible = [this](const std::string& key) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        auto* row = panel.findChild<QWidget*>(QStringLiteral("line:") + QString::fromStdString(key));
        return row != nullptr && !row->visibleRegion().isEmpty();
    };
    Cart cart;
    for (int i = 0; i < 20; ++i) {
        const std::string id = "a" + std::to_string(i);
        cart = addToCart(cart, article(id, "Artículo " + id, 1.0 + i)).lines;
    }
    panel.setCart(cart);
    const std::string first = cart.front().key;
    const std::string added = "i:new";
    ASSERT_TRUE(visible(first));

    cart = addToCart(cart, article("new", "Recién escaneado", 3.5)).lines;
    panel.setCart(cart);
    EXPECT_TRUE(visible(added));
    EXPECT_FALSE(visible(first)) << "a 21-line ticket should not fit the 700 px panel";

    // Scanning the first article again counts it up where it stands.
    cart = addToCart(cart, article("a0", "Artículo a0", 1.0)).lines;
    panel.setCart(cart);
    EXPECT_TRUE(visible(first));
    EXPECT_EQ(cart.front().quantity, 2);
}

// A scanned line is placed, shown and scrolled to before the panel returns, so
// that the window's next repaint carries it; left to the event loop it would
// miss that repaint and wait behind whatever runs next (the grid's refill).
TEST_F(TicketPanelTest, AScannedLineIsOnScreenBeforeTheEventLoopRuns) {
    const auto onScreen = [this](const std::string& key) {
        auto* row = panel.findChild<QWidget*>(QStringLiteral("line:") + QString::fromStdString(key));
        return row != nullptr && row->isVisible() && !row->visibleRegion().isEmpty();
    };
    Cart cart;
    for (int i = 0; i < 20; ++i) {
        const std::string id = "a" + std::to_string(i);
        cart = addToCart(cart, article(id, "Artículo " + id, 1.0 + i)).lines;
        panel.setCart(cart);
        EXPECT_TRUE(onScreen(cart.back().key)) << "line " << i;
    }
    // Counting up a line scrolled out of sight brings it back at once too.
    cart = addToCart(cart, article("a0", "Artículo a0", 1.0)).lines;
    panel.setCart(cart);
    EXPECT_TRUE(onScreen(cart.front().key));
    EXPECT_EQ(cart.front().quantity, 2);
}
