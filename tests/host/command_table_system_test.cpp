// The command table over the real host: network printing against the printer
// simulator and the terminal commands against the terminal simulator, with
// the same JSON the user interface sends.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "app/setting_printer.h"
#include "host/command_table.h"
#include "host/system_host.h"
#include "host/terminal.h"
#include "run_task.h"
#include "tool_process.h"

namespace {

std::string failureOf(host::CommandTable& table, const std::string& name, const Json& args) {
    try {
        test::runTask(table.call(name, args));
    } catch (const host::HostError& error) {
        return error.what();
    }
    return "(no failure)";
}

Json request(const QString& port, std::uint64_t cents) {
    return Json{{"request",
                 {{"port", port.toStdString()},
                  {"baud", 9600},
                  {"framing", "8N1"},
                  {"pos", 1},
                  {"amount_cents", cents},
                  {"currency", "eur"},
                  {"kind", "payment"},
                  {"wait_secs", 30}}}};
}

TEST(CommandTableSystem, PrintRawSendsTheBytesToANetworkPrinter) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    test::PrinterSim sim(out.path());
    host::SystemHost system;
    host::CommandTable table(system);

    // ESC @, "Hola", LF, then a full cut.
    Json args = Json::parse(R"({"target":{"kind":"network","host":" 127.0.0.1 "},"data":[27,64,72,111,108,97,10,29,86,0]})");
    args["target"]["port"] = sim.port();
    EXPECT_EQ(test::runTask(table.call("print_raw", args)), Json(nullptr));

    const QString text = QDir(out.path()).filePath(QStringLiteral("job-0001.txt"));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(text); }));
    QFile bin(QDir(out.path()).filePath(QStringLiteral("job-0001.bin")));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    EXPECT_EQ(bin.readAll(), QByteArray("\x1B@Hola\n\x1DV\x00", 10));

    const test::RefusingPort closed;
    args["target"]["port"] = closed.port();
    EXPECT_EQ(failureOf(table, "print_raw", args),
              "La impresora 127.0.0.1:" + std::to_string(closed.port()) + " no responde: Connection refused");
}

// The till's printer setting goes to the printer as print_raw does: a setting
// the host cannot use fails with the very text of the command, not one of the
// till's own. Empty jobs, so that nothing reaches a real printer.
TEST(CommandTableSystem, ThePrinterSettingFailsWithTheCommandsOwnText) {
    host::SystemHost system;
    host::CommandTable table(system);
    const auto setting = [](const char* kind, std::optional<std::string> name,
                            std::optional<std::string> address, std::optional<int> port) {
        PrinterSetting printer;
        printer.kind = kind;
        printer.name = std::move(name);
        printer.host = std::move(address);
        printer.port = port;
        return printer;
    };
    struct Case {
        PrinterSetting setting;
        Json target;  // what the till hands print_raw for it
        bool fails;
    };
    const Case cases[] = {
        {setting("network", std::nullopt, std::nullopt, std::nullopt),
         {{"kind", "network"}, {"host", ""}, {"port", 9100}},
         true},
        {setting("network", std::nullopt, "127.0.0.1", 70000),
         {{"kind", "network"}, {"host", "127.0.0.1"}, {"port", 70000}},
         true},
        {setting("usb", "Tiquetera", std::nullopt, std::nullopt), {{"kind", "usb"}}, true},
        {setting("system", std::nullopt, std::nullopt, std::nullopt),
         {{"kind", "system"}, {"name", ""}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.dump());
        std::string viaSetting = "(no failure)";
        try {
            test::runTask(host::printToSetting(c.setting, QByteArray()));
        } catch (const std::exception& error) {
            viaSetting = error.what();
        }
        EXPECT_EQ(viaSetting, failureOf(table, "print_raw",
                                        Json{{"target", c.target}, {"data", Json::array()}}));
        if (c.fails) {
            EXPECT_NE(viaSetting, "(no failure)");
        }
    }
}

TEST(CommandTableSystem, TerminalCommandsAgainstTheSimulator) {
    test::ToolProcess sim(QStringLiteral("quelvo-terminal-sim"), {QStringLiteral("--behaviour"), QStringLiteral("accept")},
                          QStringLiteral("terminal-sim ready on"));
    const QString path = sim.readyLine().section(QLatin1Char(' '), 3, 3);
    host::SystemHost system;
    host::CommandTable table(system);

    EXPECT_EQ(test::runTask(table.call("tpe_ping", request(path, 1))), Json(true));
    EXPECT_EQ(test::runTask(table.call("tpe_pay", request(path, 2500))).dump(),
              R"({"outcome":"accepted","amount_cents":2500})");
    EXPECT_TRUE(test::runTask(table.call("tpe_ports", nullptr)).is_array());
    EXPECT_FALSE(host::terminalBusyFlag().load());
}

TEST(CommandTableSystem, PaymentRunsOffThisThreadWhileOtherCommandsAnswer) {
    // The terminal takes 2 s to answer once it has the amount.
    test::ToolProcess sim(QStringLiteral("quelvo-terminal-sim"),
                          {QStringLiteral("--behaviour"), QStringLiteral("slow"), QStringLiteral("2")},
                          QStringLiteral("terminal-sim ready on"));
    const QString path = sim.readyLine().section(QLatin1Char(' '), 3, 3);
    host::SystemHost system;
    host::CommandTable table(system);

    auto payment = table.call("tpe_pay", request(path, 1250));
    ASSERT_FALSE(payment.isReady());
    // While it waits: a second payment is refused at once, a ping fails with
    // "busy", and a cancel after the terminal took the amount changes nothing.
    EXPECT_EQ(test::runTask(table.call("tpe_pay", request(path, 1250))).dump(),
              R"({"outcome":"not_sent","reason":"busy"})");
    EXPECT_EQ(failureOf(table, "tpe_ping", request(path, 1)), "busy");
    QString log = sim.output();
    ASSERT_TRUE(test::waitUntil([&] {
        log += QString::fromUtf8(sim.process().readAll());
        return log.contains(QLatin1String("received request"));
    }));
    EXPECT_EQ(test::runTask(table.call("tpe_cancel", nullptr)), Json(nullptr));
    EXPECT_FALSE(payment.isReady());
    EXPECT_EQ(test::runTask(std::move(payment)).dump(), R"({"outcome":"accepted","amount_cents":1250})");
    EXPECT_FALSE(host::terminalBusyFlag().load());
}

}  // namespace
