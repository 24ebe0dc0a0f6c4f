// The Concert exchange against a terminal that sends the input's bytes: the
// call's acknowledgement, the answer frame (framing, LRC, fields) and anything
// else a damaged line can carry. The first byte picks payment or refund; the
// rest is what the terminal sends, one byte per read, and silence after it.
// Whatever arrives, the exchange ends with an outcome that survives its own
// JSON form, and an accepted amount is one the answer's 8 digits can hold.

#include <chrono>

#include "fuzz_support.h"
#include "host/concert.h"

namespace {

class ScriptClock final : public host::Clock {
public:
    TimePoint now() const override { return m_now; }
    void advance(std::chrono::milliseconds by) { m_now += by; }

private:
    TimePoint m_now{std::chrono::hours(1)};
};

class InputLink final : public host::ByteLink {
public:
    InputLink(std::string_view bytes, ScriptClock& clock) : m_bytes(bytes), m_clock(clock) {}
    void send(const QByteArray&) override {}
    std::optional<std::uint8_t> readByte() override {
        if (m_pos < m_bytes.size()) return static_cast<std::uint8_t>(m_bytes[m_pos++]);
        // Nothing more comes: a serial read waits its 200 ms and gives nothing.
        m_clock.advance(std::chrono::milliseconds(200));
        return std::nullopt;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
    ScriptClock& m_clock;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t mode = input.byte();
    const std::string_view terminal = input.rest();

    host::TpeRequest request{"ttyS0", 9600, "8N1", 1, 1250, "EUR",
                             (mode & 1) ? "refund" : "payment", 30};
    ScriptClock clock;
    const std::atomic<bool> cancel{false};
    const host::LinkOpener open = [&](const host::LineSettings&) {
        return std::make_unique<InputLink>(terminal, clock);
    };
    const host::TpeOutcome outcome = host::concert_pay(request, cancel, open, clock);

    if (outcome.kind == host::TpeOutcome::Kind::Accepted && outcome.amount_cents &&
        *outcome.amount_cents > 99'999'999) {
        fuzz::fault("accepted amount wider than the answer's field");
    }
    const Json json = host::toJson(outcome);
    const std::string text = json.dump();  // throws on text that is not UTF-8
    if (!(host::tpeOutcomeFromJson(Json::parse(text)) == outcome)) {
        fuzz::fault("outcome does not survive its JSON form");
    }
    return 0;
}
