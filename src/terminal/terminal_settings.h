#pragma once
// The terminal section of the settings, without its widgets: the values a
// choice stores in the configuration's "tpe", the port list as shown, the
// till number as typed, and the request of the check that charges nothing.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace terminal {

// One entry of `tpe_ports`: the port's system name and its label, if any.
struct PortEntry {
    std::string name;
    std::optional<std::string> label;

    bool operator==(const PortEntry&) const = default;
};
// The `tpe_ports` answer; entries that are not {name, label} are skipped.
std::vector<PortEntry> portsFromJson(const Json& list);

// The speeds offered, and the formats.
const std::vector<int>& offeredSpeeds();
const std::vector<std::string>& offeredFormats();

// "none": nothing else is kept.
Json noCable();
// "cable" with the first listed port (or "COM1"), 9600, "7E1" and till 1,
// whatever was stored before.
Json cableDefaults(const std::vector<PortEntry>& ports);

// The entries of the port list: name, then " · " and the label when there is
// one. A stored port missing from the list comes first, so an unplugged
// terminal keeps its setting.
struct PortChoice {
    std::string name;
    QString text;
};
std::vector<PortChoice> portChoices(const std::vector<PortEntry>& ports, const std::string& stored);

// A port name a technician typed (a /dev/serial/by-id/… path, a pseudo-
// terminal, COM12), trimmed, or nothing when it cannot be a serial device:
// a bare name (COM3, ttyUSB0), a path under /dev/ without "." or ".."
// steps, or a Windows device-namespace name (\\.\COM10). It is only ever
// opened as a serial port, never handed to a shell, and nothing else on
// the disk can be named through it.
std::optional<std::string> typedPortName(const QString& typed);

// The till number as typed: a whole number clamped to 1..99; empty, zero,
// a fraction or anything that is not a number is 1.
int tillNumber(const QString& typed);

struct TerminalRequest;
// The line members of a request (port, speed, format, till number) as the
// stored cable settings hold them; one that is missing or not of its kind is
// what a fresh cable choice stores. The check and the payments read them
// alike, so a payment goes out at the speed the check was answered on.
TerminalRequest lineRequest(const Json& tpe);

// `tpe_ping`'s request for the stored cable settings: the last four members
// only complete the record, nothing is charged.
TerminalRequest pingRequest(const Json& tpe);

}  // namespace terminal
