/*
 * Works out the printer setting for a chosen kind, the entries of the printer list and the typed
 * network fields, in independent functions that return new values and leave their arguments
 * untouched.
 */
#include "selling/printer_choice.h"

#include <algorithm>

namespace selling {

PrinterSetting choosePrinterKind(const PrinterSetting& current, const std::string& kind,
                                 const std::vector<std::string>& installed) {
    if (kind == current.kind) return current;
    PrinterSetting next;
    next.kind = kind;
    if (kind == "none") return next;
    // A width of 32 survives a switch from "system" to "network", but not a detour through "none",
    // after which it is 48 again.
    next.width = current.width.value_or(kWideColumns);
    next.drawer = current.drawer.value_or(true);
    if (kind == "system") {
        next.name = installed.empty() ? std::string() : installed.front();
    } else {
        next.host = std::string();
        next.port = kDefaultPrinterPort;
    }
    return next;
}

std::vector<PrinterEntry> printerEntries(const std::vector<std::string>& installed,
                                         const std::string& configured) {
    std::vector<PrinterEntry> entries;
    // A printer unplugged or renamed in the system keeps its setting visible.
    if (std::find(installed.begin(), installed.end(), configured) == installed.end()) {
        // Only the shown text gets the dash; the value stays empty, so choosing this entry stores
        // an empty name.
        entries.push_back({configured, configured.empty() ? QStringLiteral("—") : QString::fromStdString(configured)});
    }
    for (const std::string& name : installed) entries.push_back({name, QString::fromStdString(name)});
    return entries;
}

int printerPort(const QString& typed) {
    bool ok = false;
    const int port = typed.trimmed().toInt(&ok);
    // A port the host cannot use would make every ticket fail to print.
    return ok && port >= 1 && port <= 65535 ? port : kDefaultPrinterPort;
}

QString printerHost(const QString& typed) {
    return typed.trimmed();
}

}  // namespace selling
