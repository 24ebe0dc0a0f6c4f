#pragma once
// The till's printer setting turned into a job for the host's printer output:
// kind "system" goes to the installed printer by name, kind "network" to the
// host and port on TCP. Width and drawer stay with the till.

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "engine/engine_state.h"
#include "host/printer.h"

namespace host {

// The print_raw target of a configured printer, its fields as they are: a
// printer without its name or host, or with a port out of range, is left for
// the host to refuse in its own words.
Json printerTarget(const PrinterSetting& setting);

// Sends `bytes` as one raw job to the configured printer, on a worker thread;
// does nothing for the kind "none". Fails with the host's message, the same
// as the print_raw command gives for that target.
QCoro::Task<void> printToSetting(PrinterSetting setting, QByteArray bytes);

}  // namespace host
