#pragma once
// The printer part of the settings without its widgets: what choosing a kind
// keeps, the printer list as shown, and the network fields as typed.

#include <QString>
#include <string>
#include <vector>

#include "account/records.h"

namespace selling {

inline constexpr int kDefaultPrinterPort = 9100;
inline constexpr int kWideColumns = 48;    // 80 mm paper
inline constexpr int kNarrowColumns = 32;  // 58 mm paper

// The setting after choosing `kind` ("none", "system" or "network") with
// `installed` the printers listed when the settings opened. "none" keeps
// nothing. "system" and "network" keep the width and the drawer choice
// (48 columns and the drawer on when there were none), "system" taking the
// first installed printer (empty when none is), "network" an empty host and
// port 9100. Choosing the kind already set changes nothing.
PrinterSetting choosePrinterKind(const PrinterSetting& current, const std::string& kind,
                                 const std::vector<std::string>& installed);

// The entries of the printer list: the installed printers, with the
// configured name first when it is not among them ("—" standing for an empty
// name). `value` is the name stored when the entry is chosen.
struct PrinterEntry {
    std::string value;
    QString text;
};
std::vector<PrinterEntry> printerEntries(const std::vector<std::string>& installed,
                                         const std::string& configured);

// The port as typed: a whole number from 1 to 65535, else 9100.
int printerPort(const QString& typed);

// The host as typed, without spaces at either end.
QString printerHost(const QString& typed);

}  // namespace selling
