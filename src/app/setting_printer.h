#pragma once
// The till's printer setting turned into a job for the host's printer output:
// kind "system" goes to the installed printer by name, kind "network" to the
// host and port on TCP. Width and drawer stay with the till.

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "engine/engine_state.h"
#include "host/printer.h"

namespace host {

// The target of a configured printer. Fails with PrinterError for the kind
// "none", an unknown kind, or a printer without its name or host.
PrinterTarget printerTarget(const PrinterSetting& setting);

// Sends `bytes` as one raw job to the configured printer, on a worker thread;
// does nothing for the kind "none". Fails with the host's message.
QCoro::Task<void> printToSetting(PrinterSetting setting, QByteArray bytes);

}  // namespace host
