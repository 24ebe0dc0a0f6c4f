#pragma once
// The printers as the till reaches them: one raw job to the printer a setting
// names, and the printers installed on the system for the settings to offer.
// The application implements it over the host's printers; tests put a
// simulator or a double in its place.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <string>
#include <vector>

#include "account/records.h"

namespace selling {

class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Sends `bytes` as one job; never called for the kind "none". Fails with
    // the host's text.
    virtual QCoro::Task<void> send(PrinterSetting setting, QByteArray bytes) = 0;
    // The names of the installed printers; fails when they cannot be listed.
    virtual QCoro::Task<std::vector<std::string>> installedPrinters() = 0;
};

}  // namespace selling
