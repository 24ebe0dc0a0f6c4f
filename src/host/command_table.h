#pragma once
// The host commands by name: a command name and a JSON object of named
// arguments in, a JSON value out, or a HostError carrying one message text.
// Names match exactly (case counts). An unknown name, or an argument that is
// missing or does not decode into its type, fails with this table's own text
// and the command does not run.
//
// Inline commands run inside `call` and are answered before it returns; task
// commands (printing, the card terminal) do their blocking work on worker
// threads and are awaited.

#include <QCoro/QCoroTask>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"
#include "host/host.h"

namespace host {

class CommandTable {
public:
    explicit CommandTable(Host& host);

    QCoro::Task<Json> call(std::string name, Json args);

    bool contains(const std::string& name) const { return m_entries.count(name) > 0; }
    std::vector<std::string> names() const;

private:
    using Inline = Json (*)(Host&, const Json& args);
    using Started = QCoro::Task<Json> (*)(Host*, Json args);
    struct Entry {
        Inline run = nullptr;
        Started start = nullptr;
    };

    Host& m_host;
    std::map<std::string, Entry> m_entries;
};

// Argument decoding shared by the command handlers; failures are the table's
// own texts.
Bytes byteListArgument(const Json& args, const char* name, const char* command);
// The printer target under "target"; the till's printer setting is read the
// same way, so that a printer it cannot reach fails with the same text.
PrinterTarget targetArgument(const Json& args, const char* command);
// A list of bytes as JSON: an array of whole numbers from 0 to 255.
Json byteListJson(const Bytes& bytes);

}  // namespace host
