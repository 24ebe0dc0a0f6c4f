#pragma once
// The native host as the rest of the program sees it: one method per host
// command, typed arguments in, typed result out, failures as HostError with
// the command's message text. CommandTable maps command names and JSON onto
// these methods; SystemHost is the real implementation.
//
// The task methods do their blocking work (spooler, sockets, serial line) on
// worker threads and are awaited, so the thread serving the window never
// waits for a printer or a card terminal.

#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "host/host_error.h"
#include "host/printer.h"
#include "host/store_updates.h"
#include "host/terminal_records.h"

namespace host {

using Bytes = std::vector<unsigned char>;

// One "actualizacion-exe" event of instalar_exe.
struct InstallProgress {
    std::string fase;  // "descargando", "comprobando" or "instalando"
    std::int64_t descargado = 0;
    std::optional<std::int64_t> total;  // the size the server stated, if it did
};
// Receives the events; it may be called from a worker thread.
using ProgressSink = std::function<void(const InstallProgress&)>;
inline constexpr const char* kInstallProgressEvent = "actualizacion-exe";
// Where the host's events go: the event's name and its JSON payload. It may
// be called from a worker thread.
using EventSink = std::function<void(const std::string& name, const Json& payload)>;
Json toJson(const InstallProgress& progress);

class Host {
public:
    virtual ~Host() = default;

    // protect_key: seals the 33-byte data key blob for the current user.
    // "clave no válida" for any other length; the system's refusal otherwise.
    virtual Bytes protectKey(Bytes data) = 0;
    // unprotect_key: opens bytes sealed by protectKey; "clave no válida" when
    // what opens is not 33 bytes long.
    virtual Bytes unprotectKey(Bytes data) = 0;

    // list_printers: the installed printers in the system's order; an empty
    // list when there are none. PrinterError when the system refuses the list.
    virtual QCoro::Task<std::vector<PrinterListEntry>> listPrinters() = 0;
    // print_raw: sends the bytes unchanged as one job; PrinterError with the
    // message for the cashier.
    virtual QCoro::Task<void> printRaw(PrinterTarget target, Bytes data) = 0;

    // tpe_ports: the serial ports with their labels; never opens one.
    virtual std::vector<SerialPortEntry> tpePorts() = 0;
    // tpe_ping: whether a terminal acknowledged on the request's line;
    // TerminalError "busy" while another exchange runs, or the line's own text.
    virtual QCoro::Task<bool> tpePing(TpeRequest request) = 0;
    // tpe_pay: the payment's outcome; failures of the exchange are outcomes,
    // TerminalError only when it ended abnormally.
    virtual QCoro::Task<TpeOutcome> tpePay(TpeRequest request) = 0;
    // tpe_cancel: asks a payment still calling the terminal to stop. Never
    // waits, never fails.
    virtual void tpeCancel() = 0;

    // abrir_panel: opens or brings forward the panel window on `url`, a page
    // of the store's web panel; "Dirección del panel no válida" for any other
    // address.
    virtual QCoro::Task<void> abrirPanel(std::string url) = 0;

    // The update commands. A host without them answers as a program that is
    // no store package and cannot install.
    // buscar_actualizacion: the store's offer for this package.
    virtual QCoro::Task<StoreCheckResult> buscarActualizacion();
    // instalar_actualizacion: "al_dia", "instalada", "cancelada", "error" or
    // "en_curso"; fails with "sin_store" outside a store package.
    virtual QCoro::Task<std::string> instalarActualizacion();
    // instalar_exe: downloads, checks and starts the installer of `version`,
    // reporting to `progress`, then ends the program. Fails with the text of
    // the step that failed ("Versión no válida", "Descarga incompleta", …).
    virtual QCoro::Task<void> instalarExe(std::string version, ProgressSink progress);

    // The listener of the host's events (none until set).
    void setEventSink(EventSink sink) { m_events = std::move(sink); }
    const EventSink& eventSink() const { return m_events; }

private:
    EventSink m_events;
};

}  // namespace host
