/*
 * Maps terminal requests to JSON and reads the host's payment answer back into an outcome, falling
 * back to uncertain whenever the answer is not recognised.
 */
#include "terminal/terminal_port.h"

#include "base/json_record.h"

namespace terminal {

QUELVO_JSON_RECORD(TerminalRequest, "terminal request", AbsentField::Null, port, baud, framing, pos,
                   amount_cents, currency, kind, wait_secs)

TerminalOutcome terminalOutcomeFromJson(const Json& answer) {
    // A missing field, a field that is not a string and an answer that is not an object all read
    // as empty text.
    const auto text = [&answer](const char* name) {
        if (!answer.is_object()) return std::string();
        const auto it = answer.find(name);
        return it != answer.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string kind = text("outcome");
    TerminalOutcome outcome;
    outcome.reason = text("reason");
    if (kind == "accepted") {
        outcome.kind = TerminalOutcome::Kind::Accepted;
    } else if (kind == "refused") {
        outcome.kind = TerminalOutcome::Kind::Refused;
    } else if (kind == "not_sent") {
        outcome.kind = TerminalOutcome::Kind::NotSent;
    } else if (kind == "cancelled") {
        outcome.kind = TerminalOutcome::Kind::Cancelled;
    } else {
        // Empty text lands here too, so a malformed answer is not mistaken for a payment that
        // never happened.
        outcome.kind = TerminalOutcome::Kind::Uncertain;
    }
    return outcome;
}

}  // namespace terminal
