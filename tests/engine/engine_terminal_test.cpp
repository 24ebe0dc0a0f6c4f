// The card terminal records through the engine and the pay dialog's terminal
// steps: the attempt written before the amount leaves, what each outcome
// leaves behind, the question, the prepaid amount, and the till's banner.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "engine/engine.h"
#include "base/errors.h"
#include "fake_store.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "engine/card_step.h"

namespace {

using terminal::StepResult;

// Port, baud, framing and pos turn up unchanged in the payment request; kind does not, since there
// it says "payment".
const Json kCable = {{"kind", "cable"}, {"port", "COM3"}, {"baud", 9600}, {"framing", "7E1"}, {"pos", 2}};

// Answers a payment from a script and notes what the store held at that moment.
class FakeTerminal : public terminal::TerminalPort {
public:
    // The same object the engine writes to, so pay() can see what was stored when it was called.
    std::shared_ptr<test::FakeStore> store;
    // The 1 cent differs on purpose from the amounts the tests charge. It shows whether a charge
    // uses the amount sent or the one the terminal names.
    Json outcome = Json{{"outcome", "accepted"}, {"amount_cents", 1}};
    std::optional<std::string> failWith;
    // Makes writes fail from the moment pay() is called, which is after the attempt has been
    // stored and before its outcome can be.
    bool breakStoreOnPay = false;
    // The calls in order, ports and pings included, so an empty list means the terminal was not
    // touched. It carries over when a test starts a second engine, because both share this port.
    std::vector<std::string> commands;
    Json lastRequest;
    std::optional<std::string> attemptWhenPaid;

    QCoro::Task<std::vector<terminal::PortEntry>> ports() override {
        commands.push_back("tpe_ports");
        co_return std::vector<terminal::PortEntry>{};
    }
    QCoro::Task<bool> ping(terminal::TerminalRequest) override {
        commands.push_back("tpe_ping");
        co_return true;
    }
    // The order matters: the call is noted and the store is read before a failure is thrown, so a
    // test can check the stored attempt even when no outcome comes back.
    QCoro::Task<terminal::TerminalOutcome> pay(terminal::TerminalRequest request) override {
        commands.push_back("tpe_pay");
        lastRequest = request;
        if (breakStoreOnPay) store->failWrites = true;
        auto found = store->data.find("app:tpe-attempt");
        if (found != store->data.end()) attemptWhenPaid = found->second;
        if (failWith) throw std::runtime_error(*failWith);
        co_return terminal::terminalOutcomeFromJson(outcome);
    }
    void cancel() override { commands.push_back("tpe_cancel"); }
};

// The store and the fake terminal outlive the engine, so calling start() twice acts as a restart
// of the till. A test scripts the terminal's outcome, confirms a card part through a dialog, and
// then compares the step's result with the stored attempt and prepaid records, the state and the
// list of terminal calls.
class EngineTerminalTest : public ::testing::Test {
protected:
    EngineTerminalTest() : store(std::make_shared<test::FakeStore>()) {
        // The tests compare Spanish texts literally, so the language must not depend on what ran
        // before.
        i18n::setCurrentLanguage(QStringLiteral("es"));
        terminal.store = store;
        store->data["app:config"] = Json{{"backend_url", "http://127.0.0.1:9"}, {"tpe", kCable}}.dump();
        store->data["app:fiscal"] =
            Json{{"profile", {{"country", "ES"}}}, {"rules", {{"currency_code", "eur"}}}}.dump();
    }

    // A second call builds a new engine on the same store and drops the old one. Dialogs made
    // before that belong to the old engine, so make a new one afterwards.
    Engine& start() {
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        // The fixed clock makes the attempt's time exact, so whole records can be compared.
        engine->setClock([] { return QDateTime::fromString("2025-03-01T10:15:30.123Z", Qt::ISODateWithMs); });
        engine->setTerminalPort(terminalPort);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        EXPECT_FALSE(engine->state().storeError.has_value());
        return *engine;
    }

    std::unique_ptr<terminal::CardStep> dialog() {
        return std::make_unique<terminal::CardStep>(*engine);
    }

    // Runs the step to its end. The authorisation {"by": "m9"} is there to be recognised when a
    // charge hands it back.
    StepResult confirm(terminal::CardStep& step, std::int64_t cents) {
        return test::runTask(step.confirm(cents, Json{{"by", "m9"}}, terminal::CardStep::Recheck()));
    }

    // A key that is not there reads as null, which is how the tests check that a record is gone.
    Json stored(const std::string& key) const { return store->json(key); }

    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<FakeTerminal> terminalPort = std::make_shared<FakeTerminal>();
    // Bound when the fixture is built, so it has to stay declared after terminalPort.
    FakeTerminal& terminal = *terminalPort;
};

TEST_F(EngineTerminalTest, AttemptIsStoredBeforeTheAmountLeavesAndSurvivesARestart) {
    start();
    terminal.failWith = "the till closed";  // as good as a crash: no outcome comes back
    auto step = dialog();
    const StepResult result = confirm(*step, 2500);
    // An exception from the port does not leave confirm(); its text becomes the message.
    EXPECT_EQ(result.kind, StepResult::Kind::Message);
    EXPECT_EQ(result.text, QStringLiteral("the till closed"));
    ASSERT_TRUE(terminal.attemptWhenPaid.has_value()) << "the attempt must be stored before tpe_pay";
    EXPECT_EQ(Json::parse(*terminal.attemptWhenPaid),
              Json::parse(R"({"cents":2500,"currency":"eur","at":"2025-03-01T10:15:30.123Z"})"));
    EXPECT_EQ(terminal.lastRequest,
              Json::parse(R"({"port":"COM3","baud":9600,"framing":"7E1","pos":2,"amount_cents":2500,)"
                          R"("currency":"eur","kind":"payment","wait_secs":120})"));
    // The bank is released even though the payment threw, or no further card could be charged.
    EXPECT_FALSE(engine->state().bankBusy);

    // The next start finds the attempt and the banner asks about it.
    start();
    const terminal::Banner banner = terminal::bannerFor(engine->state());
    EXPECT_EQ(banner.kind, terminal::Banner::Kind::Attempt);
    EXPECT_TRUE(banner.text.startsWith(
        QStringLiteral("Se mandaron \u206625,00 \u20AC\u2069 al dat\u00E1fono")))
        << banner.text.toStdString();
    // Confirm stops on it until it is answered.
    auto next = dialog();
    EXPECT_EQ(confirm(*next, 2500).text, i18n::t(QStringLiteral("error.tpe_attempt")));
    // The one call is from before the restart; the second confirm did not reach the terminal.
    EXPECT_EQ(terminal.commands.size(), 1u);
}

TEST_F(EngineTerminalTest, SecondAttemptIsRefusedAndTheFirstStaysUntouched) {
    start();
    test::runTask(engine->cardRecords().setAttempt(1200));
    const std::string first = store->data.at("app:tpe-attempt");
    try {
        // The stored attempt may be the sole trace of money already taken, so a new one is refused
        // instead of replacing it.
        test::runTask(engine->cardRecords().setAttempt(900));
        ADD_FAILURE() << "a second attempt was accepted";
    } catch (const CodeError& e) {
        EXPECT_EQ(e.code(), "tpe_attempt");
    }
    // The raw text is compared, so the time and the currency have to be unchanged too.
    EXPECT_EQ(store->data.at("app:tpe-attempt"), first);
    EXPECT_EQ(engine->state().attempt["cents"], 1200);
    // Zero clears the attempt; this call is not refused although one is stored.
    test::runTask(engine->cardRecords().setAttempt(0));
    EXPECT_FALSE(store->data.count("app:tpe-attempt"));
    EXPECT_TRUE(engine->state().attempt.is_null());
}

TEST_F(EngineTerminalTest, ResolvingActsOnceAndOnlyOnTheAttemptItHolds) {
    start();
    test::runTask(engine->cardRecords().setAttempt(1200));
    // True means the card was charged: the 1200 cents move from the attempt to the prepaid record.
    EXPECT_TRUE(test::runTask(engine->cardRecords().resolveAttempt(true)));
    EXPECT_EQ(stored("app:tpe-prepaid")["cents"], 1200);
    EXPECT_TRUE(engine->state().attempt.is_null());
    EXPECT_EQ(engine->state().prepaid["cents"], 1200);
    EXPECT_FALSE(test::runTask(engine->cardRecords().resolveAttempt(true)))
        << "a double resolution answers no";

    // Answered elsewhere meanwhile: the stored attempt is not the one held.
    test::runTask(engine->cardRecords().setPrepaid(std::nullopt));
    test::runTask(engine->cardRecords().setAttempt(700));
    // Same cents and currency but a later time than the fixed clock gives. The amount alone is not
    // enough to take it for the attempt the engine holds.
    store->data["app:tpe-attempt"] = Json{{"cents", 700}, {"currency", "eur"}, {"at", "2025-03-01T11:00:00.000Z"}}.dump();
    const int writes = store->writes;
    EXPECT_FALSE(test::runTask(engine->cardRecords().resolveAttempt(false)));
    EXPECT_EQ(store->writes, writes) << "nothing is written";
    EXPECT_TRUE(stored("app:tpe-prepaid").is_null());
}

TEST_F(EngineTerminalTest, TheBankIsClaimedOnce) {
    start();
    EXPECT_TRUE(engine->cardRecords().claimBank());
    EXPECT_FALSE(engine->cardRecords().claimBank());
    // A terminal step while the bank is taken is refused before anything is written.
    auto step = dialog();
    EXPECT_EQ(confirm(*step, 500).text, i18n::t(QStringLiteral("error.charging")));
    EXPECT_TRUE(stored("app:tpe-attempt").is_null());
    EXPECT_TRUE(terminal.commands.empty());
    // Releasing the claim is what lets the next one succeed.
    engine->cardRecords().setBankBusy(false);
    EXPECT_TRUE(engine->cardRecords().claimBank());
}

TEST_F(EngineTerminalTest, EachOutcomeLeavesItsRecordsAndMessage) {
    struct Case {
        const char* outcome;
        StepResult::Kind kind;
        const char* text;  // the start of the message; empty: none
        bool attemptStays;
    };
    // Just the uncertain outcome keeps the attempt, because the card may have been charged; the
    // other outcomes end without a charge. The reason "busy" is a code that is turned into words,
    // while another reason is shown as it came.
    const Case cases[] = {
        {R"({"outcome":"refused","status":"7"})", StepResult::Kind::Message,
         "El dat\u00E1fono rechaz\u00F3 la tarjeta.", false},
        {R"({"outcome":"not_sent","reason":"busy"})", StepResult::Kind::Message,
         "El importe no lleg\u00F3 al dat\u00E1fono (el dat\u00E1fono est\u00E1 ocupado con otro cobro).", false},
        {R"({"outcome":"not_sent","reason":"el dat\u00E1fono no contesta"})", StepResult::Kind::Message,
         "El importe no lleg\u00F3 al dat\u00E1fono (el dat\u00E1fono no contesta).", false},
        {R"({"outcome":"cancelled"})", StepResult::Kind::Nothing, "", false},
        {R"({"outcome":"uncertain","reason":"el resultado llega mal"})", StepResult::Kind::Question,
         "No sabemos si el dat\u00E1fono cobr\u00F3.", true},
    };
    // One engine serves the whole list, so an attempt left behind by one case would stop the next.
    // The uncertain case keeps its attempt and therefore has to stay last.
    start();
    for (const Case& c : cases) {
        terminal.outcome = Json::parse(c.outcome);
        auto step = dialog();
        const StepResult result = confirm(*step, 1500);
        EXPECT_EQ(result.kind, c.kind) << c.outcome;
        if (*c.text == '\0') {
            EXPECT_TRUE(result.text.isEmpty()) << c.outcome;
        } else {
            EXPECT_TRUE(result.text.startsWith(QString::fromUtf8(c.text)))
                << c.outcome << " gave " << result.text.toStdString();
        }
        EXPECT_EQ(!stored("app:tpe-attempt").is_null(), c.attemptStays) << c.outcome;
        EXPECT_TRUE(stored("app:tpe-prepaid").is_null()) << c.outcome;
        EXPECT_FALSE(engine->state().bankBusy) << c.outcome;
        EXPECT_FALSE(step->running());
        EXPECT_EQ(step->questionOpen(), c.attemptStays);
        // An open question is what keeps the dialog from closing.
        EXPECT_EQ(step->canClose(), !c.attemptStays);
    }
}

TEST_F(EngineTerminalTest, UncertainAnsweredAsPaidChargesWithTheKeptAuthorisation) {
    start();
    terminal.outcome = Json::parse(R"({"outcome":"uncertain","reason":"el resultado llega mal"})");
    auto step = dialog();
    ASSERT_EQ(confirm(*step, 1500).kind, StepResult::Kind::Question);
    EXPECT_EQ(step->questionReason(), "el resultado llega mal");
    // While the question is open the dialog gives this text as its reason for not closing.
    EXPECT_EQ(step->closeRefusal(), i18n::t(QStringLiteral("tpe.resolve_first")));
    EXPECT_TRUE(step->locked());

    // Answering "paid" continues the sale at once, without another call to the terminal.
    const StepResult paid = test::runTask(step->wasPaid());
    EXPECT_EQ(paid.kind, StepResult::Kind::Charge);
    EXPECT_EQ(paid.bankCents, 1500);
    // The authorisation given to confirm() was held while the question was open and comes back
    // with the charge.
    EXPECT_EQ(paid.authorization, Json({{"by", "m9"}}));
    EXPECT_FALSE(step->questionOpen());
    EXPECT_EQ(step->prepaidInDialog(), 1500);
    // The money is kept as prepaid until a sale takes it, so it stays on record if the sale fails.
    EXPECT_EQ(stored("app:tpe-prepaid")["cents"], 1500);
    EXPECT_TRUE(stored("app:tpe-attempt").is_null());
    EXPECT_FALSE(engine->state().bankBusy);
}

TEST_F(EngineTerminalTest, QuestionAnsweredOnTheBannerMeanwhileDoesNotLockTheDialog) {
    start();
    terminal.outcome = Json::parse(R"({"outcome":"uncertain","reason":"x"})");
    auto step = dialog();
    ASSERT_EQ(confirm(*step, 800).kind, StepResult::Kind::Question);
    EXPECT_TRUE(test::runTask(engine->cardRecords().resolveAttempt(false)));  // the till's banner
    // The dialog still shows its question, but the attempt behind it was already answered with
    // "not paid". The late "paid" must not turn 800 cents into a prepaid amount; it gives a
    // message and frees the dialog.
    const StepResult late = test::runTask(step->wasPaid());
    EXPECT_EQ(late.text, i18n::t(QStringLiteral("error.tpe_attempt_resolved")));
    EXPECT_TRUE(stored("app:tpe-prepaid").is_null()) << "nothing changes";
    EXPECT_TRUE(step->canClose());
}

TEST_F(EngineTerminalTest, AcceptedBecomesPrepaidAndAFailedSaleUsesItWithoutTheTerminal) {
    start();
    auto step = dialog();
    const StepResult accepted = confirm(*step, 2500);
    EXPECT_EQ(accepted.kind, StepResult::Kind::Charge);
    EXPECT_EQ(accepted.bankCents, 2500) << "the card part sent, not the terminal's amount field";
    EXPECT_TRUE(step->paidNow());
    EXPECT_TRUE(stored("app:tpe-attempt").is_null());
    // A second press in the same dialog sends nothing.
    EXPECT_EQ(confirm(*step, 2500).kind, StepResult::Kind::Charge);
    // Still one call after two presses: the dialog remembers that the card has paid.
    EXPECT_EQ(terminal.commands.size(), 1u);

    // The sale was refused by the server: the charge puts the money back as prepaid.
    test::runTask(engine->cardRecords().setPrepaid(2500));
    auto again = dialog();
    EXPECT_EQ(again->line(2500), QStringLiteral("El dat\u00E1fono ya cobr\u00F3 \u206625,00 "
                                                "\u20AC\u2069: no se vuelve a pasar la tarjeta."));
    EXPECT_TRUE(again->prepaidWarning().has_value());
    // There is no choice between cable and by hand when the money has already been taken.
    EXPECT_FALSE(again->manualLink(2500).has_value());
    // 2000 does not match the 2500 already taken, so the step stops with a message and neither
    // charges nor calls the terminal.
    const StepResult mismatch = confirm(*again, 2000);
    EXPECT_EQ(mismatch.kind, StepResult::Kind::Message);
    EXPECT_TRUE(mismatch.text.startsWith(
        QStringLiteral("El dat\u00E1fono ya cobr\u00F3 \u206625,00 \u20AC\u2069 sin venta")));
    const StepResult charged = confirm(*again, 2500);
    EXPECT_EQ(charged.kind, StepResult::Kind::Charge);
    EXPECT_EQ(charged.bankCents, 2500);
    EXPECT_EQ(terminal.commands.size(), 1u) << "the terminal is not called again";

    // Clears the stored record and the dialog's own amount together, and the till's banner goes
    // with them.
    test::runTask(again->prepaidRefunded());
    EXPECT_TRUE(stored("app:tpe-prepaid").is_null());
    EXPECT_FALSE(again->prepaidInDialog().has_value());
    EXPECT_EQ(terminal::bannerFor(engine->state()).kind, terminal::Banner::Kind::None);
}

TEST_F(EngineTerminalTest, AmountsStayLeftToRightInEveryTerminalTextOfAnArabicTill) {
    i18n::setCurrentLanguage(QStringLiteral("ar"));
    start();
    const QString amount = QStringLiteral("\u206625,00 \u20AC\u2069");
    // Made before there is an attempt or a prepaid amount, so its line is the one that says what
    // will be sent.
    auto sending = dialog();
    test::runTask(engine->cardRecords().setAttempt(2500));
    // Read now, because the next line resolves the attempt and the banner then speaks of the
    // prepaid amount.
    const QString attemptBanner = terminal::bannerFor(engine->state()).text;
    test::runTask(engine->cardRecords().resolveAttempt(true));
    auto holding = dialog();
    // The last entry confirms 2000 against the 2500 held, to get the mismatch text.
    const std::pair<const char*, QString> texts[] = {
        {"tpe.will_send", sending->line(2500)},
        {"tpe.attempt_saved", attemptBanner},
        {"tpe.prepaid banner", terminal::bannerFor(engine->state()).text},
        {"tpe.already", holding->line(2500)},
        {"tpe.prepaid warning", holding->prepaidWarning().value_or(QString())},
        {"tpe.prepaid_mismatch", confirm(*holding, 2000).text},
    };
    for (const auto& [what, text] : texts) {
        EXPECT_TRUE(text.contains(amount)) << what << ": " << text.toStdString();
    }
    // The language is shared by the whole process, so it is put back for whatever runs next.
    i18n::setCurrentLanguage(QStringLiteral("es"));
}

TEST_F(EngineTerminalTest, ADamagedStoredRecordIsShownAndCanBeAnswered) {
    struct Case {
        const char* attempt;
        bool paid;
    };
    // The cents are text, zero, a fraction, inside an array, or absent because the record is a
    // bare number. None of them gives an amount to use, and the list covers both answers, paid and
    // not paid.
    const Case cases[] = {
        {R"({"cents":"2500","currency":"eur","at":"2025-03-01T10:00:00.000Z"})", true},
        {R"({"cents":0,"currency":"eur","at":"2025-03-01T10:00:00.000Z"})", false},
        {R"({"cents":25.5,"at":7})", true},
        {R"([2500])", false},
        {"42", true},
    };
    for (const Case& c : cases) {
        // Written before start(), since the engine reads the record when it starts.
        store->data["app:tpe-attempt"] = c.attempt;
        // The card charged at the end of the previous pass may have left a prepaid amount, which
        // would change this pass.
        store->data.erase("app:tpe-prepaid");
        start();
        // It stops charging as any unanswered attempt does...
        EXPECT_EQ(confirm(*dialog(), 2500).text, i18n::t(QStringLiteral("error.tpe_attempt")))
            << c.attempt;
        // ...so the banner asks about it, without the amount it cannot read.
        const terminal::Banner banner = terminal::bannerFor(engine->state());
        EXPECT_EQ(banner.kind, terminal::Banner::Kind::Attempt) << c.attempt;
        EXPECT_EQ(banner.text, i18n::t(QStringLiteral("tpe.attempt_unreadable"))) << c.attempt;
        EXPECT_TRUE(test::runTask(engine->cardRecords().resolveAttempt(c.paid))) << c.attempt;
        EXPECT_FALSE(store->data.count("app:tpe-attempt")) << c.attempt;
        // Even the answer "paid" leaves no prepaid record, since no amount could be read.
        EXPECT_FALSE(store->data.count("app:tpe-prepaid")) << c.attempt << ": no amount to keep";
        EXPECT_EQ(terminal::bannerFor(engine->state()).kind, terminal::Banner::Kind::None)
            << c.attempt;
        // Answered, the next card part goes to the terminal again.
        terminal.commands.clear();
        // The terminal's default outcome is "accepted", so a charge shows that the damaged record
        // no longer blocks.
        EXPECT_EQ(confirm(*dialog(), 2500).kind, StepResult::Kind::Charge) << c.attempt;
        EXPECT_EQ(terminal.commands, std::vector<std::string>{"tpe_pay"}) << c.attempt;
    }

    // A damaged prepaid amount pays nothing and can be declared refunded.
    store->data["app:tpe-prepaid"] = R"({"cents":"x","currency":"eur"})";
    start();
    const terminal::Banner banner = terminal::bannerFor(engine->state());
    EXPECT_EQ(banner.kind, terminal::Banner::Kind::Prepaid);
    EXPECT_EQ(banner.text, i18n::t(QStringLiteral("tpe.prepaid_unreadable")));
    // The damaged record is shown on the banner but offers the dialog no amount, so it cannot pay
    // for a sale.
    EXPECT_FALSE(dialog()->prepaidInDialog().has_value());
    test::runTask(engine->cardRecords().setPrepaid(std::nullopt));
    EXPECT_FALSE(store->data.count("app:tpe-prepaid"));
    EXPECT_EQ(terminal::bannerFor(engine->state()).kind, terminal::Banner::Kind::None);
}

TEST_F(EngineTerminalTest, AcceptedButNotWrittenDownAsksTheQuestion) {
    start();
    // The attempt is written, then the store breaks while the terminal pays.
    terminal.breakStoreOnPay = true;
    auto failing = dialog();
    // A failed write does leave confirm() as an exception, unlike a failure of the terminal
    // itself, which comes back as a message.
    EXPECT_ANY_THROW(confirm(*failing, 900));
    EXPECT_TRUE(failing->questionOpen());
    // This reason tells a failed save apart from an uncertain outcome, whose reason comes from the
    // terminal.
    EXPECT_EQ(failing->questionReason(), "save");
    EXPECT_FALSE(engine->state().bankBusy);
    // With the attempt still stored, the next start can ask about the 900 cents.
    EXPECT_FALSE(stored("app:tpe-attempt").is_null()) << "the attempt is kept";
}

TEST_F(EngineTerminalTest, WithoutTheCableOrByHandNoAttemptIsWritten) {
    // Replaces the cable set by the fixture, before the engine reads the configuration.
    store->data["app:config"] = Json{{"backend_url", "http://127.0.0.1:9"}, {"tpe", {{"kind", "none"}}}}.dump();
    start();
    auto step = dialog();
    EXPECT_EQ(step->line(1000), QString());
    StepResult result = confirm(*step, 1000);
    EXPECT_EQ(result.kind, StepResult::Kind::Charge);
    // A charge without bankCents means that no terminal amount stands behind it.
    EXPECT_FALSE(result.bankCents.has_value());

    Config config = engine->state().config;
    config.tpe = kCable;
    // The cable is set on the running engine, and the dialog made afterwards picks it up without a
    // restart.
    test::runTask(engine->saveConfig(config));
    auto manual = dialog();
    EXPECT_EQ(manual->manualLink(1000), QStringLiteral("Sin cable esta vez"));
    // Switches this dialog to working by hand. The link then offers the way back to the cable.
    manual->toggleManual();
    EXPECT_EQ(manual->line(1000), i18n::t(QStringLiteral("tpe.manual_now")));
    EXPECT_EQ(manual->manualLink(1000), QStringLiteral("Usar el cable"));
    result = confirm(*manual, 1000);
    EXPECT_EQ(result.kind, StepResult::Kind::Charge);
    EXPECT_FALSE(result.bankCents.has_value());
    EXPECT_EQ(confirm(*manual, 0).kind, StepResult::Kind::Charge) << "no card part";

    // Covers the three confirms above: without a cable, by hand, and with an amount of zero.
    EXPECT_TRUE(terminal.commands.empty());
    EXPECT_TRUE(stored("app:tpe-attempt").is_null());
}

}  // namespace
