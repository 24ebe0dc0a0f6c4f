/*
 * Turns a command name with JSON arguments into a call on the Host, and its result back into JSON.
 * The CommandTable constructor maps each name to a handler; call() looks the name up, makes sure
 * the arguments are an object and runs the handler, which decodes its arguments, calls the host
 * and encodes the answer. Handlers that finish at once take references, while those that wait are
 * coroutines taking a Host pointer and their own copy of the arguments. An unknown name or an
 * argument refused here throws HostError.
 */
#include "host/command_table.h"

namespace host {

namespace {

// Being noreturn lets callers go on to use the found member after the check, and lets
// requestArgument end in a catch block. A message reads: invalid argument 'data' of command
// 'print_raw': missing.
[[noreturn]] void badArgument(const char* name, const char* command, const char* expected) {
    throw HostError(std::string("invalid argument '") + name + "' of command '" + command + "': " + expected);
}

Json protectKeyCommand(Host& host, const Json& args) {
    return byteListJson(host.protectKey(byteListArgument(args, "data", "protect_key")));
}

Json unprotectKeyCommand(Host& host, const Json& args) {
    return byteListJson(host.unprotectKey(byteListArgument(args, "data", "unprotect_key")));
}

// The decoder's own message (missing member, wrong type, number out of its
// width) is kept whole inside the table's argument error.
TpeRequest requestArgument(const Json& args, const char* command) {
    auto found = args.find("request");
    if (found == args.end()) badArgument("request", command, "missing");
    try {
        return tpeRequestFromJson(*found);
    } catch (const HostError& e) {
        badArgument("request", command, e.what());
    }
}

// Arguments come by value because a coroutine may still run after the caller's object is gone; the
// host is only pointed to and has to outlive the task.
QCoro::Task<Json> listPrintersCommand(Host* host, Json) {
    const std::vector<PrinterListEntry> entries = co_await host->listPrinters();
    Json list = Json::array();
    for (const PrinterListEntry& entry : entries) {
        Json item;
        to_json(item, entry);
        list.push_back(std::move(item));
    }
    co_return list;
}

QCoro::Task<Json> printRawCommand(Host* host, Json args) {
    // Both arguments are decoded before the host is called, so a bad byte list sends nothing to
    // the printer.
    PrinterTarget target = targetArgument(args, "print_raw");
    Bytes data = byteListArgument(args, "data", "print_raw");
    co_await host->printRaw(std::move(target), std::move(data));
    co_return Json(nullptr);
}

Json tpePortsCommand(Host& host, const Json&) {
    Json list = Json::array();
    for (const SerialPortEntry& port : host.tpePorts()) list.push_back(toJson(port));
    return list;
}

QCoro::Task<Json> tpePingCommand(Host* host, Json args) {
    TpeRequest request = requestArgument(args, "tpe_ping");
    const bool answered = co_await host->tpePing(std::move(request));
    co_return Json(answered);
}

QCoro::Task<Json> tpePayCommand(Host* host, Json args) {
    TpeRequest request = requestArgument(args, "tpe_pay");
    const TpeOutcome outcome = co_await host->tpePay(std::move(request));
    co_return toJson(outcome);
}

Json tpeCancelCommand(Host& host, const Json&) {
    host.tpeCancel();
    return nullptr;
}

QCoro::Task<Json> abrirPanelCommand(Host* host, Json args) {
    auto found = args.find("url");
    if (found == args.end()) badArgument("url", "abrir_panel", "missing");
    // Tested before get(), which would otherwise fail with the JSON library's own error, without
    // the names of argument and command.
    if (!found->is_string()) badArgument("url", "abrir_panel", "expected a text");
    std::string url = found->get<std::string>();
    co_await host->abrirPanel(std::move(url));
    co_return Json(nullptr);
}

QCoro::Task<Json> buscarActualizacionCommand(Host* host, Json) {
    const StoreCheckResult result = co_await host->buscarActualizacion();
    Json answer = Json::object();
    answer["store"] = result.store;
    answer["disponible"] = result.disponible;
    answer["obligatoria"] = result.obligatoria;
    co_return answer;
}

QCoro::Task<Json> instalarActualizacionCommand(Host* host, Json) {
    co_return Json(co_await host->instalarActualizacion());
}

// Each step of the install goes out as the host's progress event.
QCoro::Task<Json> instalarExeCommand(Host* host, Json args) {
    auto found = args.find("version");
    if (found == args.end()) badArgument("version", "instalar_exe", "missing");
    if (!found->is_string()) badArgument("version", "instalar_exe", "expected a text");
    std::string version = found->get<std::string>();
    // The sink is taken once and copied into the callback, which keeps its own copy for as long as
    // the host holds it. With no sink the steps are dropped and the install goes on.
    EventSink events = host->eventSink();
    ProgressSink progress = [events](const InstallProgress& step) {
        if (events) events(kInstallProgressEvent, toJson(step));
    };
    co_await host->instalarExe(std::move(version), std::move(progress));
    co_return Json(nullptr);
}

}  // namespace

PrinterTarget targetArgument(const Json& args, const char* command) {
    auto found = args.find("target");
    if (found == args.end()) badArgument("target", command, "missing");
    PrinterTarget target;
    try {
        from_json(*found, target);
    } catch (const std::exception& e) {
        badArgument("target", command, e.what());
    }
    return target;
}

// Refuses the whole list at the first bad item, so a caller never gets part of it: [0, 255] gives
// two bytes, [1.0] is refused as not an integer, and [] gives no bytes.
Bytes byteListArgument(const Json& args, const char* name, const char* command) {
    auto found = args.find(name);
    if (found == args.end()) badArgument(name, command, "missing");
    if (!found->is_array()) badArgument(name, command, "expected a list of bytes");
    Bytes bytes;
    bytes.reserve(found->size());
    for (const Json& item : *found) {
        if (!item.is_number_integer()) badArgument(name, command, "expected a list of bytes");
        // Unsigned and signed integers alike: -1 and 256 are out of range.
        if (item.is_number_unsigned()) {
            const auto value = item.get<std::uint64_t>();
            if (value > 255) badArgument(name, command, "expected a list of bytes");
            bytes.push_back(static_cast<unsigned char>(value));
        } else {
            const auto value = item.get<std::int64_t>();
            if (value < 0 || value > 255) badArgument(name, command, "expected a list of bytes");
            bytes.push_back(static_cast<unsigned char>(value));
        }
    }
    return bytes;
}

Json byteListJson(const Bytes& bytes) {
    Json list = Json::array();
    for (unsigned char byte : bytes) list.push_back(byte);
    return list;
}

// Fill exactly one pointer of an Entry: run for a handler that answers at once, start for a
// coroutine. call() tries run first and otherwise calls start without a test.
CommandTable::CommandTable(Host& host) : m_host(host) {
    m_entries["protect_key"] = Entry{&protectKeyCommand, nullptr};
    m_entries["unprotect_key"] = Entry{&unprotectKeyCommand, nullptr};
    m_entries["list_printers"] = Entry{nullptr, &listPrintersCommand};
    m_entries["print_raw"] = Entry{nullptr, &printRawCommand};
    m_entries["tpe_ports"] = Entry{&tpePortsCommand, nullptr};
    m_entries["tpe_ping"] = Entry{nullptr, &tpePingCommand};
    m_entries["tpe_pay"] = Entry{nullptr, &tpePayCommand};
    m_entries["tpe_cancel"] = Entry{&tpeCancelCommand, nullptr};
    m_entries["abrir_panel"] = Entry{nullptr, &abrirPanelCommand};
    m_entries["buscar_actualizacion"] = Entry{nullptr, &buscarActualizacionCommand};
    m_entries["instalar_actualizacion"] = Entry{nullptr, &instalarActualizacionCommand};
    m_entries["instalar_exe"] = Entry{nullptr, &instalarExeCommand};
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_entries) names.push_back(name);
    return names;
}

// Errors, an unknown name included, reach the caller when the task is awaited, because this is a
// coroutine.
QCoro::Task<Json> CommandTable::call(std::string name, Json args) {
    auto found = m_entries.find(name);
    if (found == m_entries.end()) throw HostError("unknown command '" + name + "'");
    // A command without arguments may be called with null; an empty object lets the handlers use
    // find() and report what is missing.
    if (args.is_null()) args = Json::object();
    if (!args.is_object()) {
        throw HostError("the arguments of command '" + name + "' must be a JSON object");
    }
    // A copy in the coroutine frame, so that nothing refers into the map while the handler is
    // awaited.
    const Entry entry = found->second;
    if (entry.run) co_return entry.run(m_host, args);
    auto task = entry.start(&m_host, std::move(args));
    co_return co_await task;
}

}  // namespace host
