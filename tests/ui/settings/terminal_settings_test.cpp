// The terminal section of the settings driven as a shop would: choosing the
// cable, an unplugged port that keeps its setting, the till number as typed,
// and the check that charges nothing. Set QUELVO_SCREENSHOTS to a folder to
// keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>

#include "engine/card_step.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "ui/kit/theme.h"
#include "ui/settings/terminal_settings_section.h"

namespace {

// The terminal as the section and a later payment see it: a port list, a
// ping answer from a script, and the payments it was sent (each refused).
class FakeHost : public terminal::TerminalPort {
public:
    // Entries have a "name" and a "label" that may be null, and go through portsFromJson() so that
    // the tests cover that conversion as well.
    Json portList = Json::array();
    bool portsFail = false;
    // When set, this takes precedence over `pingAnswer` and becomes the text of the exception.
    std::optional<std::string> pingFailure;
    bool pingAnswer = true;
    std::vector<Json> pings;
    std::vector<terminal::TerminalRequest> payments;

    QCoro::Task<std::vector<terminal::PortEntry>> ports() override {
        if (portsFail) throw std::runtime_error("enumeration failed");
        co_return terminal::portsFromJson(portList);
    }
    QCoro::Task<bool> ping(terminal::TerminalRequest request) override {
        // Recorded before the failure is thrown, so a check that fails is counted too. The request
        // is kept as Json, which lets a test compare it as one text.
        pings.push_back(request);
        if (pingFailure) throw std::runtime_error(*pingFailure);
        co_return pingAnswer;
    }
    QCoro::Task<terminal::TerminalOutcome> pay(terminal::TerminalRequest request) override {
        // The payment ends at once as refused; what matters is the request left in `payments`,
        // which shows the line and till number it was sent with.
        payments.push_back(std::move(request));
        co_return terminal::TerminalOutcome{terminal::TerminalOutcome::Kind::Refused, {}};
    }
    // Nothing to stop: pay() finishes without waiting.
    void cancel() override {}
};

class TerminalSettingsTest : public ::testing::Test {
protected:
    TerminalSettingsTest() : store(std::make_shared<test::FakeStore>()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
        i18n::setCurrentLanguage(QStringLiteral("es"));
    }
    // The language is shared by the application, and one test switches to Arabic, so it is put
    // back even when that test ends early.
    ~TerminalSettingsTest() override { i18n::setCurrentLanguage(QStringLiteral("es")); }

    // Call it before open(), so that the engine finds the setting when it starts. The
    // configuration is replaced as a whole and holds nothing but "tpe".
    void storeTerminal(const Json& tpe) { store->data["app:config"] = Json{{"tpe", tpe}}.dump(); }

    TerminalSettingsSection& open() {
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        // The port has to be in place before the section is built, because the section asks it for
        // the list of serial ports.
        engine->setTerminalPort(terminalPort);
        section = std::make_unique<TerminalSettingsSection>(*engine);
        section->resize(760, 640);
        // Choosing the cable takes the first listed port, so a click before the list has arrived
        // could store a different name.
        EXPECT_TRUE(test::waitUntil([this] { return section->portsLoaded(); }));
        return *section;
    }

    Json storedTerminal() const {
        // at() throws while nothing has been stored. Tests that start without a configuration
        // therefore wait for "app:config" to appear before calling this.
        const Json config = Json::parse(store->data.at("app:config"));
        return config.value("tpe", Json(nullptr));
    }

    void typeTill(const QString& text) {
        test::child<QLineEdit>(*section, "tpeTill")->setFocus();
        test::child<QLineEdit>(*section, "tpeTill")->selectAll();
        test::child<QLineEdit>(*section, "tpeTill")->clear();
        QTest::keyClicks(test::child<QLineEdit>(*section, "tpeTill"), text);
        // The typed keys neither press Enter nor move the focus away, so the signal that ends an
        // edit is emitted by hand.
        emit test::child<QLineEdit>(*section, "tpeTill")->editingFinished();
    }

    void screenshot(const QString& name) { test::screenshot(*section, name); }

    // The members below depend on those above: the section is destroyed first, then the engine,
    // and the network manager and the store remain until after that.
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<FakeHost> terminalPort = std::make_shared<FakeHost>();
    // Bound to the object behind `terminalPort`, so it must be declared after it.
    FakeHost& host = *terminalPort;
    std::unique_ptr<TerminalSettingsSection> section;
};

TEST_F(TerminalSettingsTest, CableWithoutAnyPortStoresTheDefaults) {
    open();
    EXPECT_TRUE(test::child<QPushButton>(*section, "tpeNone")->isChecked())
        << "no setting counts as no cable";
    QTest::mouseClick(test::child<QPushButton>(*section, "tpeCable"), Qt::LeftButton);
    // The store starts without a configuration, so the mere presence of the key shows that the
    // choice was saved.
    ASSERT_TRUE(test::waitUntil([this] { return store->data.count("app:config") > 0; }));
    // With an empty port list the name falls back to COM1. 7E1 is the usual short form for seven
    // data bits, even parity and one stop bit.
    EXPECT_EQ(storedTerminal().dump(), R"({"kind":"cable","port":"COM1","baud":9600,"framing":"7E1","pos":1})");
    EXPECT_EQ(test::child<QComboBox>(*section, "tpePort")->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(test::child<QComboBox>(*section, "tpeSpeed")->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(test::child<QComboBox>(*section, "tpeFormat")->currentText(), QStringLiteral("7E1"));
    EXPECT_EQ(test::child<QLineEdit>(*section, "tpeTill")->text(), QStringLiteral("1"));
}

TEST_F(TerminalSettingsTest, AnUnlistedStoredPortComesFirstAndStaysChosen) {
    host.portList = Json::parse(
        R"([{"name":"COM3","label":"Prolific USB-Serial"},{"name":"COM4","label":null}])");
    storeTerminal(Json::parse(R"({"kind":"cable","port":"COM7","baud":19200,"framing":"8N1","pos":4})"));
    open();
    // Two ports are listed and the stored COM7 is not among them, which makes three entries.
    ASSERT_EQ(test::child<QComboBox>(*section, "tpePort")->count(), 3);
    EXPECT_EQ(test::child<QComboBox>(*section, "tpePort")->itemText(0), QStringLiteral("COM7"));
    EXPECT_EQ(test::child<QComboBox>(*section, "tpePort")->itemText(1),
              QStringLiteral("COM3 \u00B7 Prolific USB-Serial"));
    // COM4 has a null label, so its entry is the bare name without the dot that joins name and
    // label.
    EXPECT_EQ(test::child<QComboBox>(*section, "tpePort")->itemText(2), QStringLiteral("COM4"));
    EXPECT_EQ(test::child<QComboBox>(*section, "tpePort")->currentIndex(), 0);
    EXPECT_EQ(test::child<QComboBox>(*section, "tpeSpeed")->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(test::child<QComboBox>(*section, "tpeFormat")->currentText(), QStringLiteral("8N1"));
    EXPECT_EQ(test::child<QLineEdit>(*section, "tpeTill")->text(), QStringLiteral("4"));
    screenshot(QStringLiteral("terminal_settings_es"));

    i18n::setCurrentLanguage(QStringLiteral("ar"));
    // The language is changed behind the section's back; reading the ports again is what the test
    // uses to have it redrawn, and the mirrored layout shows that this has happened.
    section->refreshPorts();
    ASSERT_TRUE(test::waitUntil([this] { return section->layoutDirection() == Qt::RightToLeft; }));
    screenshot(QStringLiteral("terminal_settings_ar"));
}

TEST_F(TerminalSettingsTest, APortNameTypedByHandIsStoredAndListedFirst) {
    host.portList = Json::parse(R"([{"name":"COM3","label":"Prolific USB-Serial"}])");
    storeTerminal(Json::parse(R"({"kind":"cable","port":"COM3","baud":9600,"framing":"7E1","pos":1})"));
    open();
    auto* port = test::child<QComboBox>(*section, "tpePort");
    auto* typed = test::child<QLineEdit>(*section, "tpePortName");
    // The new text replaces the selected old one, and editingFinished() is emitted by hand because
    // the focus stays in the field.
    const auto type = [&](const QString& text) {
        typed->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, text);
        emit typed->editingFinished();
    };
    for (const char* name : {"/dev/serial/by-id/usb-Bank_Terminal_0001-if00", "/dev/pts/7"}) {
        SCOPED_TRACE(name);
        type(QString::fromLatin1(name));
        ASSERT_TRUE(test::waitUntil([&] { return storedTerminal().value("port", "") == name; }))
            << storedTerminal().dump();
        EXPECT_EQ(section->errorText(), "");
        section->refreshPorts();
        // Two entries in both rounds: the stored name and COM3. After the second name a count of
        // three would mean that the first typed name had been kept.
        ASSERT_TRUE(test::waitUntil([&] { return port->count() == 2; }));
        EXPECT_EQ(port->itemText(0), QString::fromLatin1(name)) << "kept, first, as a stored port";
        EXPECT_EQ(port->currentIndex(), 0);
    }

    // Something that is no serial port is said and not stored.
    type(QStringLiteral("/etc/passwd"));
    EXPECT_EQ(section->errorText(), i18n::t("tpe.port_invalid"));
    EXPECT_EQ(storedTerminal().value("port", ""), "/dev/pts/7");

    // Choosing from the list still takes the listed port's name.
    port->setCurrentIndex(1);
    emit port->activated(1);
    ASSERT_TRUE(test::waitUntil([&] { return storedTerminal().value("port", "") == "COM3"; }));
    // The complaint about the refused name has to go once a valid port is chosen.
    EXPECT_EQ(section->errorText(), "");
}

TEST_F(TerminalSettingsTest, TillNumberIsStoredClampedAndWhole) {
    storeTerminal(Json::parse(R"({"kind":"cable","port":"COM3","baud":9600,"framing":"7E1","pos":5})"));
    open();
    // The number is held between 1 and 99, so 0 becomes 1 and 150 becomes 99; letters or nothing
    // give 1. In "2,5" the comma is dropped and the digits join to 25, not rounded to 2 or 3. The
    // stored 5 differs from the first expected value, so the first wait cannot pass on the old
    // setting.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"150", 99}, {"abc", 1}, {"", 1}, {"12", 12}, {"2,5", 25}};
    for (const auto& [typed, stored] : cases) {
        typeTill(QString::fromUtf8(typed));
        ASSERT_TRUE(test::waitUntil([&] { return storedTerminal().value("pos", -1) == stored; }))
            << typed << " stored " << storedTerminal().dump();
        EXPECT_EQ(test::child<QLineEdit>(*section, "tpeTill")->text(), QString::number(stored))
            << typed;
    }
}

TEST_F(TerminalSettingsTest, BackToCableForgetsTheEarlierSettings) {
    host.portList = Json::parse(R"([{"name":"/dev/ttyUSB0","label":"FTDI FT232R"}])");
    storeTerminal(Json::parse(R"({"kind":"cable","port":"COM9","baud":115200,"framing":"8N1","pos":7})"));
    open();
    QTest::mouseClick(test::child<QPushButton>(*section, "tpeNone"), Qt::LeftButton);
    // The object is compared whole: port, speed, framing and till number must be gone, not just
    // the kind changed.
    ASSERT_TRUE(test::waitUntil([this] { return storedTerminal() == Json{{"kind", "none"}}; }));
    // The fixture never shows the section, so isVisible() would be false in either case;
    // isVisibleTo() tells whether the list would appear with its parent.
    EXPECT_FALSE(test::child<QComboBox>(*section, "tpePort")->isVisibleTo(section.get()));
    QTest::mouseClick(test::child<QPushButton>(*section, "tpeCable"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return storedTerminal().value("kind", "") == "cable"; }));
    // The port is the first listed one and not the earlier COM9, and the speed is 9600 and not
    // 115200.
    EXPECT_EQ(storedTerminal().dump(),
              R"({"kind":"cable","port":"/dev/ttyUSB0","baud":9600,"framing":"7E1","pos":1})");

    // A change of speed is stored at once, with the rest as it was.
    test::child<QComboBox>(*section, "tpeSpeed")
        ->setCurrentIndex(
            test::child<QComboBox>(*section, "tpeSpeed")->findText(QStringLiteral("38400")));
    emit test::child<QComboBox>(*section, "tpeSpeed")
        ->activated(test::child<QComboBox>(*section, "tpeSpeed")->currentIndex());
    ASSERT_TRUE(test::waitUntil([this] { return storedTerminal().value("baud", 0) == 38400; }));
    EXPECT_EQ(storedTerminal().value("port", ""), "/dev/ttyUSB0");
}

TEST_F(TerminalSettingsTest, APaymentGoesOutOnTheLineChosenHereWithoutARestart) {
    host.portList = Json::parse(R"([{"name":"COM3","label":null}])");
    open();
    QTest::mouseClick(test::child<QPushButton>(*section, "tpeCable"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return store->data.count("app:config") > 0; }));
    auto* speed = test::child<QComboBox>(*section, "tpeSpeed");
    speed->setCurrentIndex(speed->findText(QStringLiteral("19200")));
    emit speed->activated(speed->currentIndex());
    typeTill(QStringLiteral("7"));
    // The wait is on the engine's configuration and not on the store, since the payment below
    // takes its settings from the running engine.
    ASSERT_TRUE(test::waitUntil([this] {
        return engine->state().config.tpe && engine->state().config.tpe->value("pos", 0) == 7;
    }));

    // The check and the payment read the same settings.
    QTest::mouseClick(test::child<QPushButton>(*section, "tpePing"), Qt::LeftButton);
    // checking() is also false before a check has begun, so a recorded ping is required as well.
    ASSERT_TRUE(test::waitUntil([this] { return !section->checking() && !host.pings.empty(); }));
    terminal::CardStep step(*engine);
    // The outcome is ignored, as the fake refuses each payment; the test is about the request that
    // was sent.
    test::runTask(step.confirm(2500, Json::object(), terminal::CardStep::Recheck()));
    ASSERT_EQ(host.payments.size(), 1u);
    const terminal::TerminalRequest& sent = host.payments[0];
    EXPECT_EQ(sent.baud, 19200);
    EXPECT_EQ(sent.pos, 7);
    EXPECT_EQ(sent.port, "COM3");
    EXPECT_EQ(sent.framing, "7E1");
    EXPECT_EQ(host.pings[0]["baud"], 19200);
}

TEST_F(TerminalSettingsTest, CheckShowsTheAnswerOrTheFailureAndSendsNoCharge) {
    storeTerminal(Json::parse(R"({"kind":"cable","port":"COM3","baud":9600,"framing":"7E1","pos":2})"));
    open();
    QTest::mouseClick(test::child<QPushButton>(*section, "tpePing"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !section->checking() && !section->checkText().isEmpty(); }));
    EXPECT_EQ(section->checkText(), i18n::t(QStringLiteral("tpe.ping_ok")));
    ASSERT_EQ(host.pings.size(), 1u);
    // The check uses the same kind of request as a payment, down to an amount of 1, but it arrives
    // at ping(). The settings in it are the stored ones, till number 2 included.
    EXPECT_EQ(host.pings[0].dump(),
              R"({"port":"COM3","baud":9600,"framing":"7E1","pos":2,"amount_cents":1,"currency":"eur","kind":"payment","wait_secs":30})");

    host.pingAnswer = false;
    QTest::mouseClick(test::child<QPushButton>(*section, "tpePing"), Qt::LeftButton);
    // The text of the first check may still be showing, so the wait is for the new words and not
    // just for some text.
    ASSERT_TRUE(test::waitUntil([this] { return section->checkText() == i18n::t(QStringLiteral("tpe.ping_no")); }));

    // A payment is running: the host answers "busy" and the section says so.
    host.pingFailure = "busy";
    QTest::mouseClick(test::child<QPushButton>(*section, "tpePing"), Qt::LeftButton);
    // The exception's message is shown as it came, without translation. `pingAnswer` is still
    // false, but the failure is thrown before it is looked at.
    ASSERT_TRUE(test::waitUntil([this] { return section->checkText() == QStringLiteral("busy"); }));
    EXPECT_TRUE(test::child<QPushButton>(*section, "tpePing")->isEnabled());
}

TEST_F(TerminalSettingsTest, APortListFailureLeavesTheListEmptyAndASaveFailureIsShown) {
    host.portsFail = true;
    open();
    // Writes start to fail only after the section is open, so the engine's start is not affected
    // and the first save to fail is the one from the click.
    store->failWrites = true;
    QTest::mouseClick(test::child<QPushButton>(*section, "tpeCable"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !section->errorText().isEmpty(); }));
    EXPECT_TRUE(test::child<QPushButton>(*section, "tpeCable")->isChecked())
        << "the section keeps showing the choice";
    // A list that could not be read leads to the same COM1 as an empty one.
    EXPECT_EQ(test::child<QComboBox>(*section, "tpePort")->currentText(), QStringLiteral("COM1"));
}

}  // namespace
