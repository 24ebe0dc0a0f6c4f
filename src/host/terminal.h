#pragma once
// The card terminal commands: list the serial ports, check that a terminal
// answers, send an amount, and ask a running payment to stop. One exchange
// with the terminal at a time for the whole process; the exchanges themselves
// block, so they run on a worker thread while the caller awaits them.

#include <QCoro/QCoroTask>
#include <atomic>
#include <vector>

#include "host/byte_link.h"
#include "host/terminal_records.h"

namespace host {

// The serial ports known to the system, in the serial library's order. Never
// opens one.
std::vector<SerialPortEntry> tpe_ports();

// True when the terminal acknowledged a call within 3 s, false when it did not
// answer. Throws TerminalError "busy" while another exchange runs, or with the
// port's or the system's text.
QCoro::Task<bool> tpe_ping(TpeRequest request);

// The outcome of the payment; {"not_sent", "busy"} at once while another
// exchange runs. Throws TerminalError only when the exchange ended abnormally.
QCoro::Task<TpeOutcome> tpe_pay(TpeRequest request);

// Asks a payment that is still calling the terminal to stop. Never waits.
void tpe_cancel();

// The two process-wide flags: busy while a ping or payment talks to the
// terminal, cancel set by tpe_cancel and cleared by the next payment.
std::atomic<bool>& terminalBusyFlag();
std::atomic<bool>& terminalCancelFlag();

// Where the exchanges open their line; the serial port unless replaced (tests).
void setTerminalLinkOpener(LinkOpener opener);

}  // namespace host
