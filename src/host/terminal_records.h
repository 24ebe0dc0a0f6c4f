#pragma once
// The card terminal's request and outcome records and their JSON form, as the
// terminal commands take and give them.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/json.h"
#include "host/host_error.h"

namespace host {

// A failure of a terminal command: the text reaches the user interface as is
// (the decoder's message, "busy", a port's or the system's error text).
class TerminalError : public HostError {
public:
    explicit TerminalError(const std::string& text) : HostError(text) {}
};

struct TpeRequest {
    std::string port;           // serial port name, as listed by tpe_ports
    std::uint32_t baud = 9600;  // line speed, used as given
    std::string framing;        // "8N1"; anything else means 7E1
    std::uint8_t pos = 0;       // till number for the terminal
    std::uint64_t amount_cents = 0;
    std::string currency;  // ISO 4217 alphabetic code, any letter case
    std::string kind;      // "refund", or anything else for a payment
    std::uint64_t wait_secs = 0;

    bool operator==(const TpeRequest&) const = default;
};

// Decodes the request object. Every member is required, other members are
// ignored; a missing member, a wrong JSON type, or a number that is negative,
// fractional or too large for its width throws TerminalError with the reason.
TpeRequest tpeRequestFromJson(const Json& value);
Json toJson(const TpeRequest& request);

struct TpeOutcome {
    enum class Kind { Accepted, Refused, NotSent, Uncertain, Cancelled };

    Kind kind = Kind::NotSent;
    std::optional<std::uint64_t> amount_cents;  // accepted: the terminal's amount when readable
    std::string status;                         // refused: the terminal's status character
    std::string reason;                         // not_sent and uncertain

    static TpeOutcome accepted(std::optional<std::uint64_t> amountCents) {
        return {Kind::Accepted, amountCents, {}, {}};
    }
    static TpeOutcome refused(std::string status) {
        return {Kind::Refused, std::nullopt, std::move(status), {}};
    }
    static TpeOutcome notSent(std::string reason) {
        return {Kind::NotSent, std::nullopt, {}, std::move(reason)};
    }
    static TpeOutcome uncertain(std::string reason) {
        return {Kind::Uncertain, std::nullopt, {}, std::move(reason)};
    }
    static TpeOutcome cancelled() { return {Kind::Cancelled, std::nullopt, {}, {}}; }

    bool operator==(const TpeOutcome&) const = default;
};

// {"outcome": kind, then at most one of amount_cents, status, reason}.
Json toJson(const TpeOutcome& outcome);
TpeOutcome tpeOutcomeFromJson(const Json& value);

// One serial port of tpe_ports: its system name and a label for people, or
// none when the system says nothing useful about the device.
struct SerialPortEntry {
    std::string name;
    std::optional<std::string> label;

    bool operator==(const SerialPortEntry&) const = default;
};
Json toJson(const SerialPortEntry& port);

// What the system reports about a serial port, reduced to what the label needs.
struct PortFacts {
    bool usb = false;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string manufacturer;
    std::string product;
};

// A USB port is labelled with its manufacturer and product texts (those
// present, joined by a space), else "USB vvvv:pppp"; any other port gets none.
std::optional<std::string> portLabel(const PortFacts& facts);

}  // namespace host
