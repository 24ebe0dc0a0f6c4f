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
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/printer.h"
#include "host/terminal_records.h"

namespace host {

using Bytes = std::vector<unsigned char>;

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
};

}  // namespace host
