#pragma once
// The printers installed in the operating system: one implementation per
// system (win/printer_system.cpp: the Windows print spooler;
// linux/printer_system.cpp: CUPS). Plain standard C++ so that the Windows
// file needs no Qt.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_error.h"

namespace host {

// One entry of the printer list; JSON {"name":…}.
struct PrinterListEntry {
    std::string name;
    bool operator==(const PrinterListEntry&) const = default;
};

// A printing failure; what() is the message shown to the cashier as it is.
// A host command failure like any other, so the command table passes it on.
class PrinterError : public HostError {
public:
    using HostError::HostError;
};

// The installed printers in the order the system gives them; an empty list
// when there are none. Blocking.
std::vector<PrinterListEntry> listSystemPrinters();

// Sends `data` unchanged as one raw job named "Tique Quelvo" to the installed
// printer `name` (passed to the system as given). Blocking.
void printSystem(const std::string& name, const std::vector<std::uint8_t>& data);

// The job name the spooler shows.
inline constexpr const char* kPrintJobName = "Tique Quelvo";

}  // namespace host
