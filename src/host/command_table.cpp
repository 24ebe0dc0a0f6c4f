#include "host/command_table.h"

namespace host {

namespace {

[[noreturn]] void badArgument(const char* name, const char* command, const char* expected) {
    throw HostError(std::string("invalid argument '") + name + "' of command '" + command + "': " + expected);
}

Json protectKeyCommand(Host& host, const Json& args) {
    return byteListJson(host.protectKey(byteListArgument(args, "data", "protect_key")));
}

Json unprotectKeyCommand(Host& host, const Json& args) {
    return byteListJson(host.unprotectKey(byteListArgument(args, "data", "unprotect_key")));
}

}  // namespace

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

CommandTable::CommandTable(Host& host) : m_host(host) {
    m_entries["protect_key"] = Entry{&protectKeyCommand, nullptr};
    m_entries["unprotect_key"] = Entry{&unprotectKeyCommand, nullptr};
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_entries) names.push_back(name);
    return names;
}

QCoro::Task<Json> CommandTable::call(std::string name, Json args) {
    auto found = m_entries.find(name);
    if (found == m_entries.end()) throw HostError("unknown command '" + name + "'");
    if (args.is_null()) args = Json::object();
    if (!args.is_object()) {
        throw HostError("the arguments of command '" + name + "' must be a JSON object");
    }
    const Entry entry = found->second;
    if (entry.run) co_return entry.run(m_host, args);
    auto task = entry.start(&m_host, std::move(args));
    co_return co_await task;
}

}  // namespace host
