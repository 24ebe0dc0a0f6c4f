#pragma once
// A terminal on a script: each byte string the exchange sends releases the
// next turn of the script (bytes, pauses, read errors, actions), and a clock
// that only moves when the exchange waits. Timing rules are checked in
// seconds of that clock, so no test waits for real.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/byte_link.h"

namespace test {

using namespace std::chrono_literals;

class FakeClock final : public host::Clock {
public:
    TimePoint now() const override { return m_now; }
    void advance(std::chrono::milliseconds by) { m_now += by; }
    double secondsSince(TimePoint then) const {
        return std::chrono::duration<double>(m_now - then).count();
    }

private:
    TimePoint m_now{std::chrono::hours(1000)};
};

// Something the terminal side does, in order.
struct Incoming {
    enum class Kind { Bytes, Pause, ReadError, Action } kind;
    QByteArray bytes;
    std::chrono::milliseconds pause{};
    std::string error;
    std::function<void()> action;
};

inline Incoming bytes(QByteArray b) {
    return {Incoming::Kind::Bytes, std::move(b), {}, {}, {}};
}
inline Incoming byte(std::uint8_t b) {
    return bytes(QByteArray(1, static_cast<char>(b)));
}
inline Incoming pause(std::chrono::milliseconds d) {
    return {Incoming::Kind::Pause, {}, d, {}, {}};
}
inline Incoming readError(std::string text) {
    return {Incoming::Kind::ReadError, {}, {}, std::move(text), {}};
}
inline Incoming action(std::function<void()> f) {
    return {Incoming::Kind::Action, {}, {}, {}, std::move(f)};
}

// The terminal's reply to one send of the exchange; `sendError` makes that
// send fail instead.
struct Turn {
    std::vector<Incoming> reply;
    std::string sendError;
};

struct Script {
    FakeClock clock;
    std::deque<Turn> turns;
    std::deque<Incoming> incoming;
    std::vector<QByteArray> sent;
    std::vector<host::Clock::TimePoint> sentAt;
    std::vector<host::LineSettings> opened;
    int closed = 0;
    std::string openError;

    Script& reply(std::vector<Incoming> items) {
        turns.push_back(Turn{std::move(items), {}});
        return *this;
    }
    Script& failSend(std::string text) {
        turns.push_back(Turn{{}, std::move(text)});
        return *this;
    }
    host::LinkOpener opener();
};

class ScriptedLink final : public host::ByteLink {
public:
    explicit ScriptedLink(Script& script) : m_script(script) {}
    ~ScriptedLink() override { ++m_script.closed; }

    void send(const QByteArray& data) override {
        m_script.sent.push_back(data);
        m_script.sentAt.push_back(m_script.clock.now());
        if (m_script.turns.empty()) return;
        Turn turn = std::move(m_script.turns.front());
        m_script.turns.pop_front();
        if (!turn.sendError.empty()) throw host::LinkError(turn.sendError);
        for (auto& item : turn.reply) m_script.incoming.push_back(std::move(item));
    }

    // Like a serial read: a byte at once when one is there, otherwise 200 ms
    // pass and nothing comes.
    std::optional<std::uint8_t> readByte() override {
        auto& queue = m_script.incoming;
        while (!queue.empty()) {
            Incoming& next = queue.front();
            switch (next.kind) {
                case Incoming::Kind::Action: {
                    auto f = std::move(next.action);
                    queue.pop_front();
                    f();
                    continue;
                }
                case Incoming::Kind::ReadError: {
                    const std::string text = next.error;
                    queue.pop_front();
                    throw host::LinkError(text);
                }
                case Incoming::Kind::Pause: {
                    const auto step = std::min<std::chrono::milliseconds>(200ms, next.pause);
                    m_script.clock.advance(step);
                    next.pause -= step;
                    if (next.pause <= 0ms) queue.pop_front();
                    return std::nullopt;
                }
                case Incoming::Kind::Bytes: {
                    if (next.bytes.isEmpty()) {
                        queue.pop_front();
                        continue;
                    }
                    const auto b = static_cast<std::uint8_t>(next.bytes.at(0));
                    next.bytes.remove(0, 1);
                    if (next.bytes.isEmpty()) queue.pop_front();
                    return b;
                }
            }
        }
        m_script.clock.advance(200ms);
        return std::nullopt;
    }

private:
    Script& m_script;
};

inline host::LinkOpener Script::opener() {
    return [this](const host::LineSettings& settings) -> std::unique_ptr<host::ByteLink> {
        opened.push_back(settings);
        if (!openError.empty()) throw host::LinkError(openError);
        return std::make_unique<ScriptedLink>(*this);
    };
}

}  // namespace test
