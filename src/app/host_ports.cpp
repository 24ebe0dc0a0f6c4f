/*
 * Adapts the host to the till's terminal and printer interfaces, turning typed requests into JSON
 * commands and the answers back into typed results.
 */
#include "app/host_ports.h"

#include "app/setting_printer.h"

namespace host {

namespace {

Json requestArguments(const terminal::TerminalRequest& request) {
    Json args = Json::object();
    // The command's arguments are an object with the request nested under "request", not the
    // request's own members.
    args["request"] = request;
    return args;
}

}  // namespace

QCoro::Task<std::vector<terminal::PortEntry>> HostTerminal::ports() {
    const Json list = co_await m_commands.call(std::string("tpe_ports"), Json::object());
    co_return terminal::portsFromJson(list);
}

QCoro::Task<bool> HostTerminal::ping(terminal::TerminalRequest request) {
    const Json answer =
        co_await m_commands.call(std::string("tpe_ping"), requestArguments(request));
    // Only a JSON true counts as a reply: null, 1 or "true" gives false instead of throwing.
    co_return answer.is_boolean() && answer.get<bool>();
}

QCoro::Task<terminal::TerminalOutcome> HostTerminal::pay(terminal::TerminalRequest request) {
    const Json answer = co_await m_commands.call(std::string("tpe_pay"), requestArguments(request));
    co_return terminal::terminalOutcomeFromJson(answer);
}

QCoro::Task<void> HostPrinters::send(PrinterSetting setting, QByteArray bytes) {
    co_await printToSetting(std::move(setting), std::move(bytes));
}

QCoro::Task<std::vector<std::string>> HostPrinters::installedPrinters() {
    const std::vector<PrinterListEntry> entries = co_await list_printers();
    std::vector<std::string> names;
    // Keeps the system's order and drops everything but the name.
    for (const PrinterListEntry& entry : entries) names.push_back(entry.name);
    co_return names;
}

}  // namespace host
