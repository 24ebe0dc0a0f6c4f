// The card terminal exchange against a scripted terminal and a clock that
// moves only when the exchange waits.

#include <gtest/gtest.h>

#include "host/concert.h"
#include "qt_print.h"
#include "scripted_link.h"

using namespace test;
using host::TpeOutcome;
using host::TpeRequest;
namespace cc = host::concert;

namespace host {
inline void PrintTo(const TpeOutcome& outcome, std::ostream* os) {
    *os << toJson(outcome).dump();
}
}  // namespace host

namespace {

const QByteArray kEnq(1, '\x05');
const QByteArray kAck(1, '\x06');
const QByteArray kNak(1, '\x15');
const QByteArray kEot(1, '\x04');

// The payment of 12.50 € at till 1, as framed on the wire (LRC 0x01).
const QByteArray kRequest1250 =
    QByteArray("\x02") + "0100001250110978          A010B010" + QByteArray("\x03\x01", 2);

TpeRequest payment(std::uint64_t cents = 1250, std::string currency = "EUR") {
    return TpeRequest{"ttyS0", 9600, "8N1", 1, cents, std::move(currency), "payment", 60};
}

// LRC computed here from its definition, independently of the code under test.
std::uint8_t xorLrc(const QByteArray& text) {
    std::uint8_t v = 0x03;
    for (char c : text) v ^= static_cast<std::uint8_t>(c);
    return v & 0x7F;
}

QByteArray answerFrame(const QByteArray& text) {
    return QByteArray("\x02") + text + QByteArray("\x03") +
           QByteArray(1, static_cast<char>(xorLrc(text)));
}

QByteArray badFrame(const QByteArray& text) {
    return QByteArray("\x02") + text + QByteArray("\x03") +
           QByteArray(1, static_cast<char>(xorLrc(text) ^ 0x01));
}

// An answer of 83 characters as terminals send them: till, status, amount,
// payment mode, then card and private data the till does not read.
QByteArray longAnswer(char status = '0', QByteArray amount = "00001250") {
    QByteArray text = "01" + QByteArray(1, status) + amount + "1" + "4970XXXXXXXX1234" + "978";
    return text.leftJustified(83, ' ');
}

// A terminal that takes the call and the request, lets the cardholder act for
// `cardholder`, and answers with `frames` one per reception attempt (the
// exchange's ACK or NAK after each frame releases the next).
Script& terminal(Script& s, std::vector<QByteArray> frames,
                 std::chrono::milliseconds cardholder = 5s) {
    s.reply({byte(cc::ACK)});                     // ENQ
    s.reply({byte(cc::ACK)});                     // request frame
    s.reply({pause(cardholder), byte(cc::ENQ)});  // EOT
    for (auto& f : frames) s.reply({bytes(f)});   // ACK of the ENQ, then NAKs
    s.reply({byte(cc::EOT)});                     // final ACK
    return s;
}

TpeOutcome pay(Script& s, const TpeRequest& request = payment(),
               const std::atomic<bool>* cancel = nullptr) {
    static const std::atomic<bool> notCancelled{false};
    return host::concert_pay(request, cancel ? *cancel : notCancelled, s.opener(), s.clock);
}

}  // namespace

TEST(ConcertRequest, FramesTheAmountAsTheTerminalExpects) {
    struct Case {
        TpeRequest request;
        QByteArray frame;  // whole frame when the LRC is known, else the text only
    };
    const Case cases[] = {
        {payment(1250, "EUR"), kRequest1250},
        {payment(1, "usd"),
         QByteArray("\x02") + "0100000001110840          A010B010" + QByteArray("\x03\x0c", 2)},
        {TpeRequest{"p", 9600, "8N1", 1, 1250, "eur", "refund", 60},
         "0100001250111978          A010B010"},
        {TpeRequest{"p", 9600, "8N1", 1, 1250, "eur", "Refund", 60},
         "0100001250110978          A010B010"},
        {TpeRequest{"p", 9600, "8N1", 7, 99'999'999, "DzD", "payment", 60},
         "0799999999110012          A010B010"},
        {TpeRequest{"p", 9600, "8N1", 0, 5, "mad", "", 60}, "0000000005110504          A010B010"},
        {TpeRequest{"p", 9600, "8N1", 99, 100, "TND", "payment", 60},
         "9900000100110788          A010B010"},
    };
    for (const auto& c : cases) {
        Script s;
        terminal(s, {answerFrame(longAnswer())});
        EXPECT_EQ(pay(s, c.request).kind, TpeOutcome::Kind::Accepted);
        ASSERT_GE(s.sent.size(), 2u);
        const QByteArray sentFrame = s.sent[1];
        ASSERT_EQ(sentFrame.size(), 37);
        if (c.frame.size() == 37) {
            EXPECT_EQ(sentFrame, c.frame);
        } else {
            EXPECT_EQ(sentFrame.mid(1, 34), c.frame);
            EXPECT_EQ(static_cast<std::uint8_t>(sentFrame.back()), xorLrc(c.frame));
        }
    }
}

TEST(ConcertRequest, RefusesBeforeOpeningThePort) {
    struct Case {
        TpeRequest request;
        std::string reason;
    };
    const Case cases[] = {
        {TpeRequest{"p", 9600, "8N1", 100, 1250, "EUR", "payment", 60}, "caja de 0 a 99"},
        {payment(0), "importe fuera de límites"},
        {payment(100'000'000), "importe fuera de límites"},
        {payment(1250, "eu"), "moneda no admitida: eu"},
        {payment(1250, "GBP"), "moneda no admitida: GBP"},
        {payment(1250, "Eur "), "moneda no admitida: Eur "},
    };
    for (const auto& c : cases) {
        Script s;
        EXPECT_EQ(pay(s, c.request), TpeOutcome::notSent(c.reason));
        EXPECT_TRUE(s.opened.empty()) << c.reason;
    }
}

TEST(ConcertPay, AcceptedExchangeFollowsTheLinkDialogueAndClosesTheLine) {
    Script s;
    terminal(s, {answerFrame(longAnswer('0', "00001250"))});
    const TpeRequest request{"COM3", 19200, "7E1", 1, 1250, "EUR", "payment", 60};
    EXPECT_EQ(pay(s, request), TpeOutcome::accepted(1250));
    EXPECT_EQ(s.sent, (std::vector<QByteArray>{kEnq, kRequest1250, kEot, kAck, kAck}));
    ASSERT_EQ(s.opened.size(), 1u);
    EXPECT_EQ(s.opened[0].port, "COM3");
    EXPECT_EQ(s.opened[0].baud, 19200u);
    EXPECT_FALSE(s.opened[0].eightN1);
    EXPECT_EQ(s.closed, 1);
}

TEST(ConcertPay, ReadsStatusAndAmountFromTheAnswer) {
    struct Case {
        QByteArray answer;
        TpeOutcome outcome;
    };
    const Case cases[] = {
        {"01", TpeOutcome::uncertain("respuesta demasiado corta")},
        {"017", TpeOutcome::refused("7")},
        {"0100000125", TpeOutcome::accepted(std::nullopt)},
        {"01000001250", TpeOutcome::accepted(1250)},
        {"0100000A250", TpeOutcome::accepted(std::nullopt)},
        {"010", TpeOutcome::accepted(std::nullopt)},
        {longAnswer('0', "99999999"), TpeOutcome::accepted(99'999'999)},
        {longAnswer('7'), TpeOutcome::refused("7")},
        // A status outside ASCII still makes valid text.
        {"01\xe9"
         "00001250",
         TpeOutcome::refused("\xc3\xa9")},
    };
    for (const auto& c : cases) {
        Script s;
        terminal(s, {answerFrame(c.answer)});
        EXPECT_EQ(pay(s), c.outcome) << c.answer.toStdString();
        EXPECT_EQ(s.closed, 1);
    }
}

TEST(ConcertPay, TheByteAfterEtxIsAlwaysTheLrc) {
    // Answers whose LRC is a control character of the link itself: the
    // exchange must take it as the check byte, not as STX, ETX, ACK...
    for (const std::uint8_t wanted : {0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x15, 0x7F}) {
        QByteArray text;
        for (char filler = 'A';; ++filler) {
            text = "01000001250" + QByteArray(3, filler);
            const auto last = static_cast<std::uint8_t>(xorLrc(text) ^ wanted);
            if (last >= 0x20 && last < 0x7F) {
                text.append(static_cast<char>(last));
                break;
            }
        }
        ASSERT_EQ(xorLrc(text), wanted);
        Script s;
        terminal(s, {answerFrame(text)});
        EXPECT_EQ(pay(s), TpeOutcome::accepted(1250)) << int(wanted);
        EXPECT_EQ(s.sent.back(), kAck) << "no NAK for LRC " << int(wanted);
    }
}

TEST(ConcertPay, LrcHighBitIsIgnored) {
    // This text's LRC is 0x01: the terminal may send it as 0x81.
    const QByteArray text = "0100001250110978          A010B010";
    Script s;
    terminal(s, {QByteArray("\x02") + text + QByteArray("\x03\x81", 2)});
    EXPECT_EQ(pay(s), TpeOutcome::accepted(12501));
    EXPECT_EQ(std::count(s.sent.begin(), s.sent.end(), kNak), 0);
}

TEST(ConcertPay, BadAnswerFramesAreRefusedUpToThreeTimes) {
    const QByteArray good = answerFrame(longAnswer());
    const QByteArray bad = badFrame(longAnswer());
    const QByteArray tooLong = answerFrame(QByteArray(514, '0'));
    struct Case {
        std::vector<QByteArray> frames;
        TpeOutcome outcome;
        long naks;
    };
    const Case cases[] = {
        {{bad, good}, TpeOutcome::accepted(1250), 1},
        {{bad, bad, good}, TpeOutcome::accepted(1250), 2},
        {{bad, bad, bad}, TpeOutcome::uncertain("el resultado llega mal"), 3},
        {{tooLong, good}, TpeOutcome::accepted(1250), 1},
        {{tooLong, tooLong, tooLong}, TpeOutcome::uncertain("el resultado llega mal"), 3},
        {{answerFrame("01000001250" + QByteArray(502, ' '))},
         TpeOutcome::accepted(1250),
         0},  // 513 bytes
    };
    for (const auto& c : cases) {
        Script s;
        terminal(s, c.frames);
        EXPECT_EQ(pay(s), c.outcome);
        EXPECT_EQ(std::count(s.sent.begin(), s.sent.end(), kNak), c.naks);
    }
}

TEST(ConcertPay, DropsEverythingBeforeStx) {
    // A second ENQ and line noise before the frame are not part of the answer.
    Script s;
    s.reply({byte(cc::ACK)});
    s.reply({byte(cc::ACK)});
    s.reply({pause(2s), byte(cc::ENQ)});
    s.reply({byte(cc::ENQ), bytes("xx\x06\x15"), bytes(answerFrame("01000000042"))});
    s.reply({byte(cc::EOT)});
    EXPECT_EQ(pay(s), TpeOutcome::accepted(42));
    EXPECT_EQ(s.sent, (std::vector<QByteArray>{kEnq, kRequest1250, kEot, kAck, kAck}));
}

TEST(ConcertPay, CallPhase) {
    {  // NAK and garbage are not an answer: three calls of 3 s, then not sent
        Script s;
        s.reply({byte(cc::NAK)}).reply({bytes("zz")}).reply({byte(cc::ENQ)});
        const auto start = s.clock.now();
        EXPECT_EQ(pay(s), TpeOutcome::notSent("el datáfono no contesta"));
        EXPECT_EQ(s.sent, (std::vector<QByteArray>{kEnq, kEnq, kEnq}));
        EXPECT_NEAR(s.clock.secondsSince(start), 9.0, 0.25);
        EXPECT_EQ(s.closed, 1);
    }
    {  // an ACK late in the third call goes on
        Script s;
        s.reply({}).reply({byte(cc::NAK)});
        s.reply({pause(2800ms), byte(cc::ACK)}).reply({byte(cc::ACK)}).reply({byte(cc::ENQ)});
        s.reply({bytes(answerFrame(longAnswer()))});
        EXPECT_EQ(pay(s), TpeOutcome::accepted(1250));
        EXPECT_EQ(std::count(s.sent.begin(), s.sent.end(), kEnq), 3);
    }
    {  // the ENQ cannot be written
        Script s;
        s.failSend("Input/output error");
        EXPECT_EQ(pay(s), TpeOutcome::notSent("Input/output error"));
        EXPECT_EQ(s.closed, 1);
    }
    {  // a read error while waiting for the ACK
        Script s;
        s.reply({readError("Resource temporarily unavailable")});
        EXPECT_EQ(pay(s), TpeOutcome::notSent("Resource temporarily unavailable"));
    }
    {  // the port cannot be opened
        Script s;
        s.openError = "Permission denied";
        EXPECT_EQ(pay(s), TpeOutcome::notSent("Permission denied"));
        EXPECT_TRUE(s.sent.empty());
    }
}

TEST(ConcertPay, RequestPhase) {
    const TpeOutcome unconfirmed = TpeOutcome::uncertain("el datáfono no confirmó el importe");
    {  // NAK, NAK, ACK: the third send goes on normally
        Script s;
        s.reply({byte(cc::ACK)}).reply({byte(cc::NAK)}).reply({byte(cc::NAK)});
        s.reply({byte(cc::ACK)}).reply({byte(cc::ENQ)}).reply({bytes(answerFrame(longAnswer()))});
        EXPECT_EQ(pay(s), TpeOutcome::accepted(1250));
        EXPECT_EQ(std::count(s.sent.begin(), s.sent.end(), kRequest1250), 3);
    }
    {  // three NAKs: the terminal never took it
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::NAK)})
            .reply({byte(cc::NAK)})
            .reply({byte(cc::NAK)});
        EXPECT_EQ(pay(s), TpeOutcome::notSent("el datáfono rechaza el mensaje"));
        EXPECT_EQ(std::count(s.sent.begin(), s.sent.end(), kRequest1250), 3);
    }
    {  // silence after the frame: it may have the amount
        Script s;
        s.reply({byte(cc::ACK)}).reply({bytes("??")});
        const auto start = s.clock.now();
        EXPECT_EQ(pay(s), unconfirmed);
        EXPECT_NEAR(s.clock.secondsSince(start), 3.0, 0.25);
    }
    {  // a read error there gives the same reason, not the error's text
        Script s;
        s.reply({byte(cc::ACK)}).reply({readError("Input/output error")});
        EXPECT_EQ(pay(s), unconfirmed);
    }
    {  // the frame cannot be written
        Script s;
        s.reply({byte(cc::ACK)}).failSend("Broken pipe");
        EXPECT_EQ(pay(s), TpeOutcome::uncertain("Broken pipe"));
    }
    {  // EOT cannot be written: the answer still decides
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::ACK), pause(1s), byte(cc::ENQ)})
            .failSend("Broken pipe");
        s.reply({bytes(answerFrame(longAnswer()))});
        EXPECT_EQ(pay(s), TpeOutcome::accepted(1250));
    }
}

TEST(ConcertPay, CardholderWaitIsClampedFrom30To300Seconds) {
    struct Case {
        std::uint64_t waitSecs;
        double waited;
    };
    for (const Case c :
         {Case{0, 30}, Case{10, 30}, Case{45, 45}, Case{300, 300}, Case{1000, 300}}) {
        Script s;
        s.reply({byte(cc::ACK)}).reply({byte(cc::ACK)}).reply({});
        TpeRequest request = payment();
        request.wait_secs = c.waitSecs;
        EXPECT_EQ(pay(s, request),
                  TpeOutcome::uncertain("el datáfono no dio el resultado a tiempo"));
        ASSERT_EQ(s.sent.size(), 3u);
        EXPECT_NEAR(s.clock.secondsSince(s.sentAt[2]), c.waited, 0.25) << c.waitSecs;
    }
    {  // an ENQ just inside the wait is in time
        Script s;
        terminal(s, {answerFrame(longAnswer())}, 29800ms);
        TpeRequest request = payment();
        request.wait_secs = 10;
        EXPECT_EQ(pay(s, request), TpeOutcome::accepted(1250));
    }
}

TEST(ConcertPay, CardholderAndAnswerFailuresAreUncertain) {
    {  // the line breaks while the cardholder acts
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::ACK)})
            .reply({pause(4s), readError("Input/output error")});
        EXPECT_EQ(pay(s), TpeOutcome::uncertain("Input/output error"));
    }
    {  // the ACK of the terminal's ENQ cannot be written
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::ACK)})
            .reply({byte(cc::ENQ)})
            .failSend("Broken pipe");
        EXPECT_EQ(pay(s), TpeOutcome::uncertain("Broken pipe"));
    }
    {  // half a frame, then nothing for 10 s
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::ACK)})
            .reply({byte(cc::ENQ)})
            .reply({bytes("\x02"
                          "0100")});
        EXPECT_EQ(pay(s), TpeOutcome::uncertain("el resultado no llegó entero"));
        EXPECT_NEAR(s.clock.secondsSince(s.sentAt[3]), 10.0, 0.25);
    }
    {  // the LRC never comes
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::ACK)})
            .reply({byte(cc::ENQ)})
            .reply({bytes("\x02"
                          "017\x03")});
        EXPECT_EQ(pay(s), TpeOutcome::uncertain("el resultado no llegó entero"));
    }
    {  // each attempt has its own 10 s: a good frame 9 s after a bad one is taken
        Script s;
        s.reply({byte(cc::ACK)}).reply({byte(cc::ACK)}).reply({byte(cc::ENQ)});
        s.reply({pause(9s), bytes(badFrame("017"))}).reply({pause(9s), bytes(answerFrame("017"))});
        EXPECT_EQ(pay(s), TpeOutcome::refused("7"));
    }
    {  // a read error while receiving
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::ACK)})
            .reply({byte(cc::ENQ)})
            .reply({bytes("\x02"
                          "01"),
                    readError("Input/output error")});
        EXPECT_EQ(pay(s), TpeOutcome::uncertain("Input/output error"));
    }
    {  // the NAK of a bad frame cannot be written
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::ACK)})
            .reply({byte(cc::ENQ)})
            .reply({bytes(badFrame("017"))});
        s.failSend("Broken pipe");
        EXPECT_EQ(pay(s), TpeOutcome::uncertain("Broken pipe"));
    }
}

TEST(ConcertPay, EndOfDialogueDoesNotChangeTheAnswer) {
    {  // the final ACK fails
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::ACK)})
            .reply({byte(cc::ENQ)})
            .reply({bytes(answerFrame("017"))});
        s.failSend("Broken pipe");
        EXPECT_EQ(pay(s), TpeOutcome::refused("7"));
    }
    {  // no EOT: 2 s and done
        Script s;
        s.reply({byte(cc::ACK)})
            .reply({byte(cc::ACK)})
            .reply({byte(cc::ENQ)})
            .reply({bytes(answerFrame("01000001250"))});
        s.reply({});
        EXPECT_EQ(pay(s), TpeOutcome::accepted(1250));
        EXPECT_NEAR(s.clock.secondsSince(s.sentAt.back()), 2.0, 0.25);
    }
}

TEST(ConcertPay, CancelStopsOnlyBeforeTheTerminalTookTheCall) {
    {  // asked before the exchange: nothing is sent
        Script s;
        std::atomic<bool> cancel{true};
        EXPECT_EQ(pay(s, payment(), &cancel), TpeOutcome::cancelled());
        EXPECT_TRUE(s.sent.empty());
        EXPECT_EQ(s.closed, 1);
    }
    {  // asked while an unplugged terminal is being called: stops before the next call
        Script s;
        std::atomic<bool> cancel{false};
        s.reply({pause(1s), action([&] { cancel = true; })});
        EXPECT_EQ(pay(s, payment(), &cancel), TpeOutcome::cancelled());
        EXPECT_EQ(s.sent, std::vector<QByteArray>{kEnq});
    }
    {  // asked while the terminal shows the amount: the exchange runs to its outcome
        Script s;
        std::atomic<bool> cancel{false};
        s.reply({byte(cc::ACK)}).reply({byte(cc::ACK)});
        s.reply({pause(3s), action([&] { cancel = true; }), pause(3s), byte(cc::ENQ)});
        s.reply({bytes(answerFrame(longAnswer()))}).reply({byte(cc::EOT)});
        EXPECT_EQ(pay(s, payment(), &cancel), TpeOutcome::accepted(1250));
    }
}

TEST(ConcertPing, CallsOnceAndSendsNothingElse) {
    const TpeRequest request{"COM12", 1200, "8N1", 0, 0, "", "", 0};
    {
        Script s;
        s.reply({pause(1s), byte(cc::ACK)});
        EXPECT_TRUE(host::concert_ping(request, s.opener(), s.clock));
        EXPECT_EQ(s.sent, (std::vector<QByteArray>{kEnq, kEot}));
        EXPECT_EQ(s.closed, 1);
        EXPECT_EQ(s.opened.at(0).port, "COM12");
        EXPECT_TRUE(s.opened.at(0).eightN1);
    }
    {  // NAK or silence: no
        Script s;
        s.reply({byte(cc::NAK), bytes("garbage")});
        const auto start = s.clock.now();
        EXPECT_FALSE(host::concert_ping(request, s.opener(), s.clock));
        EXPECT_EQ(s.sent, std::vector<QByteArray>{kEnq});
        EXPECT_NEAR(s.clock.secondsSince(start), 3.0, 0.25);
        EXPECT_EQ(s.closed, 1);
    }
    {  // EOT cannot be written: still yes
        Script s;
        s.reply({byte(cc::ACK)}).failSend("Broken pipe");
        EXPECT_TRUE(host::concert_ping(request, s.opener(), s.clock));
    }
    for (const auto& [fault, text] :
         {std::pair{0, "No such file or directory"}, std::pair{1, "Broken pipe"},
          std::pair{2, "Input/output error"}}) {
        Script s;
        if (fault == 0) s.openError = text;
        if (fault == 1) s.failSend(text);
        if (fault == 2) s.reply({readError(text)});
        try {
            host::concert_ping(request, s.opener(), s.clock);
            ADD_FAILURE() << "no error for " << text;
        } catch (const host::LinkError& e) {
            EXPECT_EQ(std::string(e.what()), text);
        }
        EXPECT_EQ(s.closed, fault == 0 ? 0 : 1);
    }
}
