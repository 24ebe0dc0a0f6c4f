#pragma once
// The card terminal as the till reaches it: the serial ports it may sit on, a
// check that it answers, a payment, and a request to stop a payment that is
// still calling it. The application implements it over the host's terminal
// commands; tests put a double in its place.

#include <QCoro/QCoroTask>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "terminal/terminal_settings.h"

namespace terminal {

// What tpe_ping and tpe_pay are given. The values are passed on as the
// configuration holds them: the host checks them and refuses those out of
// range with its own text.
struct TerminalRequest {
    std::string port;
    std::int64_t baud = 9600;
    std::string framing;
    std::int64_t pos = 1;
    std::int64_t amount_cents = 0;
    std::string currency;
    std::string kind;
    std::int64_t wait_secs = 0;

    bool operator==(const TerminalRequest&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(TerminalRequest)

// How a payment on the terminal ended.
struct TerminalOutcome {
    enum class Kind { Accepted, Refused, NotSent, Uncertain, Cancelled };
    Kind kind = Kind::Uncertain;
    std::string reason;  // not_sent and uncertain

    bool operator==(const TerminalOutcome&) const = default;
};
// tpe_pay's answer; an answer this till does not know is uncertain.
TerminalOutcome terminalOutcomeFromJson(const Json& answer);

class TerminalPort {
public:
    virtual ~TerminalPort() = default;
    // The serial ports known to the system; fails when they cannot be listed.
    virtual QCoro::Task<std::vector<PortEntry>> ports() = 0;
    // True when a terminal answered on the request's line.
    virtual QCoro::Task<bool> ping(TerminalRequest request) = 0;
    // Sends the amount; fails only when the exchange ended abnormally.
    virtual QCoro::Task<TerminalOutcome> pay(TerminalRequest request) = 0;
    // Asks a payment still calling the terminal to stop; never waits.
    virtual void cancel() = 0;
};

}  // namespace terminal
