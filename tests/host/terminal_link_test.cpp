// The terminal commands over a real serial line: the project's terminal
// simulator on a pseudo-terminal (always 8N1), opened through QSerialPort.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "host/terminal.h"
#include "run_task.h"
#include "tool_process.h"

using host::TpeOutcome;
using host::TpeRequest;

namespace host {
// Must stand in the namespace of TpeOutcome, where GoogleTest looks it up by argument type; a
// failed comparison then shows JSON.
inline void PrintTo(const TpeOutcome& outcome, std::ostream* os) {
    *os << toJson(outcome).dump();
}
}  // namespace host

namespace {

// Runs one simulator process and hands out requests aimed at its line. The log it gathers lets a
// test check what really reached the terminal, not just what the exchange answered.
class Terminal {
public:
    explicit Terminal(QStringList arguments)
        : m_tool("quelvo-terminal-sim", arguments, "terminal-sim ready on") {
        m_log = m_tool.output();
        // The ready line reads "terminal-sim ready on" and then the path, so split at spaces the
        // path is field 3, counting from 0.
        m_path = m_tool.readyLine().section(' ', 3, 3);
    }

    // The default of 1250 cents is the amount the accepting rows expect back.
    TpeRequest request(std::uint64_t cents = 1250) const {
        return TpeRequest{m_path.toStdString(), 9600, "8N1", 1, cents, "EUR", "payment", 30};
    }

    // Everything the simulator said so far.
    QString log() {
        // Reading takes the text out of the process buffer, so it is added to m_log; otherwise a
        // later check would miss what an earlier one had read.
        m_log += QString::fromUtf8(m_tool.process().readAll());
        return m_log;
    }
    bool saw(const QString& text) {
        return test::waitUntil([&] { return log().contains(text); });
    }

private:
    test::ToolProcess m_tool;
    QString m_path;
    QString m_log;
};

// One simulator behaviour and the outcome it must lead to. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct Row {
    const char* name;
    QStringList arguments;
    TpeOutcome outcome;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class TerminalBehaviour : public ::testing::TestWithParam<Row> {};

}  // namespace

TEST_P(TerminalBehaviour, EndsWithItsOutcome) {
    const Row& row = GetParam();
    Terminal terminal(row.arguments);
    const TpeOutcome outcome = test::runTask(host::tpe_pay(terminal.request()));
    EXPECT_EQ(outcome, row.outcome) << terminal.log().toStdString();
    // Whatever the outcome, the flag must be down again, or the next exchange would be answered
    // with busy.
    EXPECT_FALSE(host::terminalBusyFlag().load());
}

// NotSent and Uncertain are the distinction to keep: the first says the amount was not taken, the
// second that the payment may have gone through. A request rejected once or twice still ends
// accepted, but at three the outcome is NotSent; a result garbled three times is Uncertain. An
// amount field of seven characters, or one with a letter in it, leaves the payment accepted but
// without an amount.
INSTANTIATE_TEST_SUITE_P(
    Simulator, TerminalBehaviour,
    ::testing::Values(
        Row{"accept", {"--behaviour", "accept"}, TpeOutcome::accepted(1250)},
        Row{"accept_amount_short",
            {"--behaviour", "accept", "--amount-field", "0000125"},
            TpeOutcome::accepted(std::nullopt)},
        Row{"accept_amount_unreadable",
            {"--behaviour", "accept", "--amount-field", "0000A250"},
            TpeOutcome::accepted(std::nullopt)},
        Row{"refuse", {"--behaviour", "refuse"}, TpeOutcome::refused("7")},
        Row{"silent", {"--behaviour", "silent"}, TpeOutcome::notSent("el datáfono no contesta")},
        Row{"nak", {"--behaviour", "nak"}, TpeOutcome::notSent("el datáfono no contesta")},
        Row{"nak_request_1", {"--behaviour", "nak-request", "1"}, TpeOutcome::accepted(1250)},
        Row{"nak_request_2", {"--behaviour", "nak-request", "2"}, TpeOutcome::accepted(1250)},
        Row{"nak_request_3",
            {"--behaviour", "nak-request", "3"},
            TpeOutcome::notSent("el datáfono rechaza el mensaje")},
        Row{"enq_twice", {"--behaviour", "enq-twice"}, TpeOutcome::accepted(1250)},
        Row{"garble_1", {"--behaviour", "garble", "1"}, TpeOutcome::accepted(1250)},
        Row{"garble_2", {"--behaviour", "garble", "2"}, TpeOutcome::accepted(1250)},
        Row{"garble_3",
            {"--behaviour", "garble", "3"},
            TpeOutcome::uncertain("el resultado llega mal")},
        Row{"long", {"--behaviour", "long"}, TpeOutcome::uncertain("el resultado llega mal")},
        Row{"short", {"--behaviour", "short"}, TpeOutcome::uncertain("respuesta demasiado corta")},
        Row{"slow", {"--behaviour", "slow", "2"}, TpeOutcome::accepted(1250)}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(TerminalLink, VanishingAfterTheAmountIsUncertainWithTheSystemsText) {
    Terminal terminal({"--behaviour", "vanish"});
    const TpeOutcome outcome = test::runTask(host::tpe_pay(terminal.request()));
    EXPECT_EQ(outcome.kind, TpeOutcome::Kind::Uncertain) << terminal.log().toStdString();
    EXPECT_FALSE(outcome.reason.empty());
    // The broken line must be reported as such, not waited out until the result is overdue.
    EXPECT_NE(outcome.reason, "el datáfono no dio el resultado a tiempo");
    EXPECT_TRUE(terminal.log().contains("vanishing"));
}

TEST(TerminalLink, RequestReachesTheTerminalAsFramed) {
    Terminal terminal({"--behaviour", "accept"});
    TpeRequest request = terminal.request(1);
    request.currency = "usd";
    request.kind = "refund";
    EXPECT_EQ(test::runTask(host::tpe_pay(request)), TpeOutcome::accepted(1));
    // One cent travels as the eight digits 00000001, and lower-case usd as 840, its ISO 4217
    // number. The newline at the end of the expected text makes sure that nothing follows the last
    // field.
    EXPECT_TRUE(terminal.saw("received request 0100000001111840          A010B010\n"))
        << terminal.log().toStdString();
    // The simulator found the checksum right the first time, so the request was not accepted
    // through a repeat.
    EXPECT_FALSE(terminal.log().contains("wrong LRC"));
}

TEST(TerminalLink, PingChecksTheLineWithoutSendingAnAmount) {
    Terminal answering({"--behaviour", "accept"});
    EXPECT_TRUE(test::runTask(host::tpe_ping(answering.request())));
    EXPECT_TRUE(answering.saw("received EOT"));
    // Checked after the wait for EOT, when the log already covers the call up to its end.
    EXPECT_FALSE(answering.log().contains("request"));

    Terminal silent({"--behaviour", "silent"});
    EXPECT_FALSE(test::runTask(host::tpe_ping(silent.request())));

    // A port that cannot be opened is an exception, while a terminal that stays silent is a plain
    // false.
    TpeRequest missing = silent.request();
    missing.port = "/dev/quelvo-no-such-port";
    try {
        test::runTask(host::tpe_ping(missing));
        ADD_FAILURE() << "ping of a missing port answered";
    } catch (const host::TerminalError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_FALSE(host::terminalBusyFlag().load());
}

TEST(TerminalLink, MissingPortIsNotSentWithTheLibrarysText) {
    TpeRequest request{"/dev/quelvo-no-such-port", 9600, "8N1", 1, 1250, "EUR", "payment", 30};
    const TpeOutcome outcome = test::runTask(host::tpe_pay(request));
    // Unlike the ping, a payment does not throw for a missing port: the failure comes back as an
    // outcome with its reason.
    EXPECT_EQ(outcome.kind, TpeOutcome::Kind::NotSent);
    EXPECT_FALSE(outcome.reason.empty());
}

TEST(TerminalLink, OneExchangeAtATime) {
    Terminal silent({"--behaviour", "silent"});
    // The ping waits 3 s for an ACK that never comes.
    auto ping = host::tpe_ping(silent.request());
    // The flag is up as soon as tpe_ping returns, before anyone waits for the task. The calls
    // below rely on that to be turned away.
    ASSERT_TRUE(host::terminalBusyFlag().load());
    EXPECT_EQ(test::runTask(host::tpe_pay(silent.request())), TpeOutcome::notSent("busy"));
    try {
        test::runTask(host::tpe_ping(silent.request()));
        ADD_FAILURE() << "a second ping ran";
    } catch (const host::TerminalError& e) {
        EXPECT_STREQ(e.what(), "busy");
    }
    EXPECT_FALSE(ping.isReady()) << "the busy answers must not wait for the running exchange";
    // Lets the first ping run to its end; the flag is released only then.
    EXPECT_FALSE(test::runTask(std::move(ping)));
    EXPECT_FALSE(host::terminalBusyFlag().load());
    // Only the first ping called the terminal.
    EXPECT_EQ(silent.log().count("received ENQ"), 1);
}

TEST(TerminalLink, CancelStopsAPaymentThatIsStillCalling) {
    Terminal unplugged({"--behaviour", "silent"});
    auto payment = host::tpe_pay(unplugged.request());
    // Makes sure the cancel falls within the running payment. One given before a payment starts
    // has no effect on it, as the last test shows.
    ASSERT_TRUE(unplugged.saw("received ENQ"));
    host::tpe_cancel();
    EXPECT_EQ(test::runTask(std::move(payment)), TpeOutcome::cancelled());
    EXPECT_FALSE(unplugged.log().contains("request"));
}

TEST(TerminalLink, CancelAfterTheTerminalTookTheAmountChangesNothing) {
    Terminal terminal({"--behaviour", "slow", "2"});
    auto payment = host::tpe_pay(terminal.request());
    // From here on the terminal has the amount and may charge the card, so the exchange has to
    // wait for the real result instead of answering cancelled.
    ASSERT_TRUE(terminal.saw("received request"));
    host::tpe_cancel();
    EXPECT_EQ(test::runTask(std::move(payment)), TpeOutcome::accepted(1250));
}

TEST(TerminalLink, EarlierCancelDoesNotStopTheNextPayment) {
    // Cancels with no exchange running; the request must not linger and stop the payment that
    // follows.
    host::tpe_cancel();
    Terminal terminal({"--behaviour", "accept"});
    EXPECT_EQ(test::runTask(host::tpe_pay(terminal.request())), TpeOutcome::accepted(1250));
}
