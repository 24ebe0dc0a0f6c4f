#pragma once
// The card terminal and the printers of the till carried out by the host. The
// terminal's requests go through the host's command table, so that a request
// the host refuses is refused with the same text as from the command line.

#include "host/command_table.h"
#include "host/host.h"
#include "host/printer.h"
#include "selling/printer_port.h"
#include "terminal/terminal_port.h"

namespace host {

class HostTerminal : public terminal::TerminalPort {
public:
    explicit HostTerminal(Host& host) : m_host(host), m_commands(host) {}
    QCoro::Task<std::vector<terminal::PortEntry>> ports() override;
    QCoro::Task<bool> ping(terminal::TerminalRequest request) override;
    QCoro::Task<terminal::TerminalOutcome> pay(terminal::TerminalRequest request) override;
    void cancel() override { m_host.tpeCancel(); }

private:
    Host& m_host;
    CommandTable m_commands;
};

// Jobs go to the printer the setting names (printToSetting); the installed
// printers are the system's.
class HostPrinters : public selling::PrinterPort {
public:
    QCoro::Task<void> send(PrinterSetting setting, QByteArray bytes) override;
    QCoro::Task<std::vector<std::string>> installedPrinters() override;
};

}  // namespace host
