// quelvo-host COMMAND ['JSON-ARGS']
//
// Runs one command of the host's command table, exactly as the till would
// call it, and prints its JSON result on standard output (exit 0), or its
// failure text on standard error (exit 1). A wrong call prints the usage on
// standard error (exit 2). JSON-ARGS is the command's argument object; it may
// be left out for commands without arguments.
//
//   quelvo-host list_printers
//   quelvo-host print_raw '{"target":{"kind":"network","host":"192.168.1.50","port":9100},"data":[27,64]}'
//   quelvo-host tpe_ports
//   quelvo-host tpe_ping '{"request":{"port":"COM3","baud":9600,"framing":"7E1","pos":1,
//                          "amount_cents":1,"currency":"eur","kind":"payment","wait_secs":30}}'
//   quelvo-host instalar_exe '{"version":"1.0.13"}'
//
// The host's events (the install's "actualizacion-exe" steps) are printed on
// standard output as they happen, one line each: the event's name, a space
// and its JSON payload, before the result.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>

#include "base/json.h"
#include "host/command_table.h"
#include "host/system_host.h"

namespace {

void usage(const host::CommandTable& table) {
    std::string text =
        "usage: quelvo-host COMMAND ['JSON-ARGS']\n"
        "Runs one host command and prints its JSON result (exit 0),\n"
        "or its failure on standard error (exit 1).\n"
        "commands:";
    for (const std::string& name : table.names()) text += " " + name;
    text += "\n";
    std::fputs(text.c_str(), stderr);
}

// Runs the command and sets the exit code; never throws.
QCoro::Task<void> runCommand(host::CommandTable* table, std::string name, Json args) {
    int code = 1;
    try {
        const Json result = co_await table->call(std::move(name), std::move(args));
        const std::string text = result.dump() + "\n";
        std::fputs(text.c_str(), stdout);
        code = 0;
    } catch (const std::exception& e) {
        const std::string text = std::string(e.what()) + "\n";
        std::fputs(text.c_str(), stderr);
    } catch (...) {
        std::fputs("unknown failure\n", stderr);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    QCoreApplication::exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    host::SystemHost system;
    // The tool itself is not what an installer replaces: it reports the
    // start and ends as usual.
    system.setEndProgram([] {});
    system.setEventSink([](const std::string& name, const Json& payload) {
        const std::string line = name + " " + payload.dump() + "\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    });
    host::CommandTable table(system);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 1 &&
        (arguments[0] == QLatin1String("-h") || arguments[0] == QLatin1String("--help"))) {
        usage(table);
        return 0;
    }
    if (arguments.isEmpty() || arguments.size() > 2 || arguments[0].startsWith(QLatin1Char('-'))) {
        usage(table);
        return 2;
    }
    Json args = Json::object();
    if (arguments.size() == 2) {
        args = Json::parse(arguments[1].toStdString(), nullptr, false);
        if (args.is_discarded() || !args.is_object()) {
            std::fputs("quelvo-host: JSON-ARGS must be a JSON object\n", stderr);
            usage(table);
            return 2;
        }
    }

    // The command starts once the event loop runs: its workers report back
    // through it.
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&] { task.emplace(runCommand(&table, arguments[0].toStdString(), args)); });
    return app.exec();
}
