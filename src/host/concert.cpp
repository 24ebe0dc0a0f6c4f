#include "host/concert.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>

#include "host/serial_link.h"

namespace host {

namespace concert {

std::uint8_t lrc(const QByteArray& text) {
    std::uint8_t value = 0;
    for (const char c : text) value ^= static_cast<std::uint8_t>(c);
    value ^= ETX;
    return value & 0x7F;
}

QByteArray frame(const QByteArray& text) {
    QByteArray bytes;
    bytes.reserve(text.size() + 3);
    bytes.append(static_cast<char>(STX));
    bytes.append(text);
    bytes.append(static_cast<char>(ETX));
    bytes.append(static_cast<char>(lrc(text)));
    return bytes;
}

}  // namespace concert

namespace {

using namespace std::chrono_literals;
using namespace concert;
using Seconds = std::chrono::seconds;

// Limits of each phase of the exchange.
constexpr int kCalls = 3;
constexpr Seconds kCallWait = 3s;
constexpr int kRequestSends = 3;
constexpr Seconds kRequestWait = 3s;
constexpr std::uint64_t kMinCardholderSecs = 30;
constexpr std::uint64_t kMaxCardholderSecs = 300;
constexpr int kAnswerAttempts = 3;
constexpr Seconds kAnswerWait = 10s;
constexpr Seconds kCloseWait = 2s;
constexpr qsizetype kMaxAnswerText = 513;
constexpr std::uint64_t kMaxAmountCents = 99'999'999;

QByteArray byte(std::uint8_t b) {
    return QByteArray(1, static_cast<char>(b));
}

std::optional<const char*> currencyNumeric(const std::string& code) {
    std::string lowered = code;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    static const std::array<std::pair<const char*, const char*>, 5> kCurrencies{
        {{"eur", "978"}, {"dzd", "012"}, {"usd", "840"}, {"mad", "504"}, {"tnd", "788"}}};
    for (const auto& [alpha, numeric] : kCurrencies) {
        if (lowered == alpha) return numeric;
    }
    return std::nullopt;
}

// The byte primitives of both exchanges over one open line.
class Line {
public:
    Line(ByteLink& link, const Clock& clock) : m_link(link), m_clock(clock) {}

    void send(std::uint8_t b) { m_link.send(byte(b)); }
    void send(const QByteArray& bytes) { m_link.send(bytes); }

    // Repeats short reads until a byte comes or the deadline has passed.
    std::optional<std::uint8_t> readBefore(Clock::TimePoint deadline) {
        while (m_clock.now() < deadline) {
            if (const auto b = m_link.readByte()) return b;
        }
        return std::nullopt;
    }

    // The first byte of `wanted` within `within`; other bytes are ignored.
    template <typename Duration>
    std::optional<std::uint8_t> waitFor(std::initializer_list<std::uint8_t> wanted,
                                        Duration within) {
        const auto deadline = m_clock.now() + within;
        while (const auto b = readBefore(deadline)) {
            if (std::find(wanted.begin(), wanted.end(), *b) != wanted.end()) return b;
        }
        return std::nullopt;
    }

    Clock::TimePoint now() const { return m_clock.now(); }

private:
    ByteLink& m_link;
    const Clock& m_clock;
};

enum class FrameRead { Good, Bad, Incomplete };

// Drops bytes up to STX, collects the text up to ETX and checks the LRC that
// follows it (whatever its value: it may well be a control character).
FrameRead readAnswerFrame(Line& line, Clock::TimePoint deadline, QByteArray& text) {
    text.clear();
    for (;;) {
        const auto b = line.readBefore(deadline);
        if (!b) return FrameRead::Incomplete;
        if (*b == STX) break;
    }
    for (;;) {
        const auto b = line.readBefore(deadline);
        if (!b) return FrameRead::Incomplete;
        if (*b == ETX) break;
        if (text.size() == kMaxAnswerText) return FrameRead::Bad;
        text.append(static_cast<char>(*b));
    }
    const auto check = line.readBefore(deadline);
    if (!check) return FrameRead::Incomplete;
    return (*check & 0x7F) == lrc(text) ? FrameRead::Good : FrameRead::Bad;
}

TpeOutcome readOutcome(const QByteArray& answer) {
    if (answer.size() < 3) return TpeOutcome::uncertain("respuesta demasiado corta");
    const char status = answer.at(2);
    if (status != '0') {
        // The status is one byte of the terminal's; as Latin-1 it is always a
        // valid character, whatever the terminal sent.
        return TpeOutcome::refused(QString(QChar::fromLatin1(status)).toStdString());
    }
    if (answer.size() < 11) return TpeOutcome::accepted(std::nullopt);
    const QByteArray field = answer.mid(3, 8);
    const bool digits =
        std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return TpeOutcome::accepted(std::nullopt);
    return TpeOutcome::accepted(field.toULongLong());
}

TpeOutcome payExchange(Line& line, const QByteArray& request, Seconds cardholderWait,
                       const std::atomic<bool>& cancel) {
    // Call the terminal. Until it acknowledges a call nothing has been sent,
    // and the cashier may still cancel.
    bool answered = false;
    for (int call = 0; call < kCalls && !answered; ++call) {
        if (cancel.load()) return TpeOutcome::cancelled();
        try {
            line.send(ENQ);
            answered = line.waitFor({ACK}, kCallWait).has_value();
        } catch (const LinkError& e) {
            return TpeOutcome::notSent(e.what());
        }
    }
    if (!answered) return TpeOutcome::notSent("el datáfono no contesta");

    // Send the amount. From the first byte of the frame on, the terminal may
    // have it: failures are uncertain unless the terminal plainly refused it.
    for (int sends = 1;; ++sends) {
        try {
            line.send(request);
        } catch (const LinkError& e) {
            return TpeOutcome::uncertain(e.what());
        }
        std::optional<std::uint8_t> reply;
        try {
            reply = line.waitFor({ACK, NAK}, kRequestWait);
        } catch (const LinkError&) {
            reply.reset();
        }
        if (!reply) return TpeOutcome::uncertain("el datáfono no confirmó el importe");
        if (*reply == ACK) break;
        if (sends == kRequestSends) return TpeOutcome::notSent("el datáfono rechaza el mensaje");
    }
    try {
        line.send(EOT);
    } catch (const LinkError&) {
        // The terminal has the amount either way; its answer decides.
    }

    // The cardholder uses the card; the terminal calls back when done.
    try {
        if (!line.waitFor({ENQ}, cardholderWait)) {
            return TpeOutcome::uncertain("el datáfono no dio el resultado a tiempo");
        }
        line.send(ACK);
    } catch (const LinkError& e) {
        return TpeOutcome::uncertain(e.what());
    }

    QByteArray answer;
    for (int attempt = 1;; ++attempt) {
        FrameRead read;
        try {
            read = readAnswerFrame(line, line.now() + kAnswerWait, answer);
            if (read == FrameRead::Bad) line.send(NAK);
        } catch (const LinkError& e) {
            return TpeOutcome::uncertain(e.what());
        }
        if (read == FrameRead::Good) break;
        if (read == FrameRead::Incomplete)
            return TpeOutcome::uncertain("el resultado no llegó entero");
        if (attempt == kAnswerAttempts) return TpeOutcome::uncertain("el resultado llega mal");
    }
    try {
        line.send(ACK);
        line.waitFor({EOT}, kCloseWait);
    } catch (const LinkError&) {
        // The answer is in hand; the end of the link dialogue changes nothing.
    }
    return readOutcome(answer);
}

LinkOpener serialOpener() {
    return [](const LineSettings& settings) { return SerialLink::open(settings); };
}

}  // namespace

LineSettings lineSettings(const TpeRequest& request) {
    return LineSettings{request.port, request.baud, request.framing == "8N1"};
}

TpeOutcome concert_pay(const TpeRequest& request, const std::atomic<bool>& cancel) {
    const SteadyClock clock;
    return concert_pay(request, cancel, serialOpener(), clock);
}

TpeOutcome concert_pay(const TpeRequest& request, const std::atomic<bool>& cancel,
                       const LinkOpener& open, const Clock& clock) {
    if (request.pos > 99) return TpeOutcome::notSent("caja de 0 a 99");
    if (request.amount_cents < 1 || request.amount_cents > kMaxAmountCents) {
        return TpeOutcome::notSent("importe fuera de límites");
    }
    const auto numeric = currencyNumeric(request.currency);
    if (!numeric) return TpeOutcome::notSent("moneda no admitida: " + request.currency);
    const char type = request.kind == "refund" ? '1' : '0';

    char text[35];
    std::snprintf(text, sizeof text, "%02u%08llu11%c%s          A010B010", unsigned{request.pos},
                  static_cast<unsigned long long>(request.amount_cents), type, *numeric);
    const QByteArray requestFrame = frame(QByteArray(text, 34));
    const Seconds cardholderWait{
        std::clamp(request.wait_secs, kMinCardholderSecs, kMaxCardholderSecs)};

    std::unique_ptr<ByteLink> link;
    try {
        link = open(lineSettings(request));
    } catch (const std::exception& e) {
        return TpeOutcome::notSent(e.what());
    }
    Line line(*link, clock);
    return payExchange(line, requestFrame, cardholderWait, cancel);
}

bool concert_ping(const TpeRequest& request) {
    const SteadyClock clock;
    return concert_ping(request, serialOpener(), clock);
}

bool concert_ping(const TpeRequest& request, const LinkOpener& open, const Clock& clock) {
    std::unique_ptr<ByteLink> link = open(lineSettings(request));
    Line line(*link, clock);
    line.send(ENQ);
    if (!line.waitFor({ACK}, kCallWait)) return false;
    try {
        line.send(EOT);
    } catch (const LinkError&) {
        // The terminal answered; that is all the check wanted to know.
    }
    return true;
}

}  // namespace host
