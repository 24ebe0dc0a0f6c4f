#pragma once
// Printer output of the host: the installed printers of the system (the
// Windows spooler, CUPS on Linux) and network printers on raw TCP. Jobs are
// sent exactly as given; nothing here looks into the bytes.
//
// The blocking functions run one job and fail with PrinterError carrying the
// message the till shows as it is. The task forms run them on a worker thread
// so that a slow printer never holds up the thread serving the window.

#include <QCoro/QCoroTask>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/json.h"
#include "host/printer_system.h"

namespace host {

// A printer installed in the system, by its name there.
struct SystemPrinter {
    std::string name;
};

// A printer on the network, reached directly on TCP (9100 by default).
struct NetworkPrinter {
    std::string host;
    std::uint16_t port = 9100;
};

// Where a job goes; JSON {"kind":"system","name":…} or {"kind":"network","host":…,"port":…}.
using PrinterTarget = std::variant<SystemPrinter, NetworkPrinter>;

// Sends `data` to a network printer: the host is trimmed, only its first
// address is tried, with a 4 s connect time-out and a 15 s send time-out.
void printNetwork(const std::string& host, std::uint16_t port,
                  const std::vector<std::uint8_t>& data);

// printSystem or printNetwork, by the target's kind.
void printRawBlocking(const PrinterTarget& target, const std::vector<std::uint8_t>& data);

// The host commands, on a worker thread of their own.
QCoro::Task<std::vector<PrinterListEntry>> list_printers();
QCoro::Task<void> print_raw(PrinterTarget target, std::vector<std::uint8_t> data);

// JSON forms of the records above. Decoding throws nlohmann::json's own
// exceptions (or std::invalid_argument for an unknown kind or a port outside
// 0..65535), which the command table answers as an argument error.
void to_json(Json& json, const PrinterTarget& target);
void from_json(const Json& json, PrinterTarget& target);
void to_json(Json& json, const PrinterListEntry& entry);
void from_json(const Json& json, PrinterListEntry& entry);

}  // namespace host
