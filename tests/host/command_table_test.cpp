/*
 * Checks how host::CommandTable turns a command name and JSON arguments into a call on host::Host,
 * and the host's answer or failure back into JSON or an error text, with no real printer, terminal
 * or key protection involved. A test scripts a RecordingHost, builds a table on it and runs a
 * command to its end. The host notes the call, keeps the decoded arguments and then throws the
 * scripted failure or gives the scripted answer. The test compares the outcome exactly and reads
 * the host's fields to see what arrived. Script fields must be set before the call and stay in
 * force until changed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "host/command_table.h"
#include "run_task.h"

namespace {

// Records what reached the host and answers from its script; the key commands
// answer with the bytes reversed.
class RecordingHost : public host::Host {
public:
    // The reversed bytes differ from the input, so a test can tell the host's answer from an echo
    // of the argument: 0, 1, 255 comes back as 255, 1, 0. The call is noted before the throw, so a
    // failing call is recorded too.
    host::Bytes protectKey(host::Bytes data) override {
        calls.push_back("protect_key");
        if (failWith) throw host::HostError(*failWith);
        return {data.rbegin(), data.rend()};
    }
    host::Bytes unprotectKey(host::Bytes data) override {
        calls.push_back("unprotect_key");
        if (failWith) throw host::HostError(*failWith);
        return {data.rbegin(), data.rend()};
    }
    // A coroutine, so the exception is kept in the task and comes out when the task is awaited,
    // whereas the one in protectKey leaves the call at once. The table has to pass on both kinds.
    QCoro::Task<std::vector<host::PrinterListEntry>> listPrinters() override {
        calls.push_back("list_printers");
        if (failWith) throw host::PrinterError(*failWith);
        co_return printers;
    }
    // Target and bytes are kept before the failure is raised, so they can be inspected even after
    // a failed print. Each call overwrites those of the one before.
    QCoro::Task<void> printRaw(host::PrinterTarget target, host::Bytes data) override {
        calls.push_back("print_raw");
        printedTo = target;
        printed = data;
        if (failWith) throw host::PrinterError(*failWith);
        co_return;
    }
    // Does not look at failWith, and neither does tpeCancel: these two cannot be scripted to fail.
    std::vector<host::SerialPortEntry> tpePorts() override {
        calls.push_back("tpe_ports");
        return ports;
    }
    QCoro::Task<bool> tpePing(host::TpeRequest request) override {
        calls.push_back("tpe_ping");
        requested = request;
        if (failWith) throw host::TerminalError(*failWith);
        co_return pingAnswer;
    }
    // A payment can end badly in two ways: a refusal or an uncertain result is an ordinary outcome
    // and is returned, while failWith stands for an exception. Tests that want an outcome must
    // leave failWith empty.
    QCoro::Task<host::TpeOutcome> tpePay(host::TpeRequest request) override {
        calls.push_back("tpe_pay");
        requested = request;
        if (failWith) throw host::TerminalError(*failWith);
        co_return outcome;
    }
    void tpeCancel() override { calls.push_back("tpe_cancel"); }
    QCoro::Task<void> abrirPanel(std::string url) override {
        calls.push_back("abrir_panel");
        opened = url;
        if (failWith) throw host::HostError(*failWith);
        co_return;
    }

    std::vector<std::string> calls;
    // The text of the exception the next calls throw; it is not cleared after use. Empty means the
    // calls succeed.
    std::optional<std::string> failWith;
    std::vector<host::PrinterListEntry> printers;
    // Empty until the first print, which lets a test tell "never called" from "called with some
    // target".
    std::optional<host::PrinterTarget> printedTo;
    host::Bytes printed;
    std::vector<host::SerialPortEntry> ports;
    std::optional<host::TpeRequest> requested;
    bool pingAnswer = false;
    host::TpeOutcome outcome = host::TpeOutcome::cancelled();
    std::string opened;
};

// Runs the call inside the try as well, so it makes no difference whether the error comes from the
// call or from awaiting its task. Only HostError and types derived from it are caught; another
// exception escapes and fails the test. The text for success equals none of the expected messages,
// so a call that wrongly succeeds fails the comparison legibly.
std::string failureOf(host::CommandTable& table, const std::string& name, const Json& args) {
    try {
        test::runTask(table.call(name, args));
    } catch (const host::HostError& error) {
        return error.what();
    }
    return "(no failure)";
}

// Only the inner object: callers wrap it under the key "request". The field "extra" is unknown on
// purpose, and decoding must pass over it without an error.
constexpr const char* kRequest =
    R"({"port":"COM3","baud":9600,"framing":"7E1","pos":1,"amount_cents":2500,)"
    R"("currency":"eur","kind":"payment","wait_secs":120,"extra":"ignored"})";

TEST(CommandTable, KeyCommandsTakeAndGiveListsOfBytes) {
    RecordingHost host;
    host::CommandTable table(host);
    // 0 and 255 are the two ends of the byte range. The next call shows that an empty list is
    // valid and gives an empty list back.
    EXPECT_EQ(test::runTask(table.call("protect_key", Json::parse(R"({"data":[0,1,255]})"))),
              Json::parse("[255,1,0]"));
    EXPECT_EQ(test::runTask(table.call("unprotect_key", Json::parse(R"({"data":[]})"))), Json::array());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"protect_key", "unprotect_key"}));
}

TEST(CommandTable, RefusesUnknownNamesAndUndecodableArgumentsWithoutRunning) {
    RecordingHost host;
    host::CommandTable table(host);
    struct Case {
        const char* name;
        const char* args;
        const char* failure;
    };
    // The first two rows show that names must match exactly, in case and in length. The numeric
    // rows lie outside their ranges: 256 and -1 around a byte, 70000 above 65535 for a port, 300
    // above 255 for pos. Fractions are refused, not rounded, as with 1.5 and 12.5. The expected
    // texts name the argument and the command, and for nested values the field too.
    const Case cases[] = {
        {"Protect_key", R"({"data":[1]})", "unknown command 'Protect_key'"},
        {"abrir_panel_x", "{}", "unknown command 'abrir_panel_x'"},
        {"protect_key", "{}", "invalid argument 'data' of command 'protect_key': missing"},
        {"protect_key", R"({"datos":[1]})", "invalid argument 'data' of command 'protect_key': missing"},
        {"protect_key", R"({"data":"AQID"})",
         "invalid argument 'data' of command 'protect_key': expected a list of bytes"},
        {"protect_key", R"({"data":[1,256]})",
         "invalid argument 'data' of command 'protect_key': expected a list of bytes"},
        {"unprotect_key", R"({"data":[-1]})",
         "invalid argument 'data' of command 'unprotect_key': expected a list of bytes"},
        {"unprotect_key", R"({"data":[1.5]})",
         "invalid argument 'data' of command 'unprotect_key': expected a list of bytes"},
        {"unprotect_key", R"({"data":[null]})",
         "invalid argument 'data' of command 'unprotect_key': expected a list of bytes"},
        {"unprotect_key", "[1,2]", "the arguments of command 'unprotect_key' must be a JSON object"},
        // Printing: the target and the bytes are decoded before anything is sent.
        {"print_raw", R"({"data":[1]})", "invalid argument 'target' of command 'print_raw': missing"},
        {"print_raw", R"({"target":{"kind":"system","name":"T"}})",
         "invalid argument 'data' of command 'print_raw': missing"},
        {"print_raw", R"({"target":{"kind":"system","name":"T"},"data":[300]})",
         "invalid argument 'data' of command 'print_raw': expected a list of bytes"},
        {"print_raw", R"({"target":{"kind":"usb","name":"T"},"data":[]})",
         "invalid argument 'target' of command 'print_raw': kind: expected \"system\" or \"network\""},
        {"print_raw", R"({"target":{"kind":"network","host":"h","port":70000},"data":[]})",
         "invalid argument 'target' of command 'print_raw': port: expected a whole number from 0 to 65535"},
        // The terminal: the decoder's message, before the busy flag is touched.
        {"tpe_pay", "{}", "invalid argument 'request' of command 'tpe_pay': missing"},
        {"tpe_pay", R"({"request":{"port":"COM3","baud":9600,"framing":"7E1","pos":1,"amount_cents":1,"currency":"eur","kind":"payment"}})",
         "invalid argument 'request' of command 'tpe_pay': missing field `wait_secs`"},
        {"tpe_ping", R"({"request":{"port":"COM3","baud":9600,"framing":"7E1","pos":300,"amount_cents":1,"currency":"eur","kind":"payment","wait_secs":30}})",
         "invalid argument 'request' of command 'tpe_ping': invalid value for `pos`: 300 does not fit in an unsigned 8-bit number"},
        {"tpe_pay", R"({"request":{"port":"COM3","baud":9600,"framing":"7E1","pos":1,"amount_cents":12.5,"currency":"eur","kind":"payment","wait_secs":30}})",
         "invalid argument 'request' of command 'tpe_pay': invalid value for `amount_cents`: 12.5 is not a whole number"},
        {"tpe_pay", R"({"request":{"port":"COM3","baud":-9600,"framing":"7E1","pos":1,"amount_cents":1,"currency":"eur","kind":"payment","wait_secs":30}})",
         "invalid argument 'request' of command 'tpe_pay': invalid value for `baud`: -9600 is negative"},
        {"tpe_ping", R"({"request":{"port":3,"baud":9600,"framing":"7E1","pos":1,"amount_cents":1,"currency":"eur","kind":"payment","wait_secs":30}})",
         "invalid argument 'request' of command 'tpe_ping': invalid type for `port`: expected a string, found number"},
        // The panel: the address must be a text.
        {"abrir_panel", "{}", "invalid argument 'url' of command 'abrir_panel': missing"},
        {"abrir_panel", R"({"url":["https://app.quelvo.com/seller/pos"]})",
         "invalid argument 'url' of command 'abrir_panel': expected a text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(table, c.name, Json::parse(c.args)), c.failure) << c.name << " " << c.args;
    }
    // One host serves all rows, so this single check after the loop covers every refused call.
    EXPECT_TRUE(host.calls.empty()) << "no refused call reaches the host";
}

TEST(CommandTable, PassesTheHostsFailureTextUnchanged) {
    RecordingHost host;
    host::CommandTable table(host);
    struct Case {
        const char* name;
        const char* args;
        const char* failure;
    };
    // Must outlive the table of cases below, whose rows keep pointers into this string and no
    // copies.
    const std::string request = std::string(R"({"request":)") + kRequest + "}";
    // The arguments of each row are decodable, otherwise the table's own message would come back
    // in place of the host's. Some texts hold UTF-8 bytes to show that accents and quotation marks
    // survive. The literal before "Caja 1" is split because a hex escape takes in all the hex
    // digits after it, and C and a are such digits.
    const Case cases[] = {
        {"protect_key", R"({"data":[1,2]})", "clave no v\xC3\xA1lida"},
        {"unprotect_key", R"({"data":[1,2]})", "DPAPI: The data is invalid."},
        {"list_printers", "{}", "No se han podido leer las impresoras del sistema"},
        {"print_raw", R"({"target":{"kind":"system","name":"Caja 1"},"data":[27,64]})",
         "No se encuentra la impresora \xC2\xAB" "Caja 1\xC2\xBB en el sistema"},
        {"print_raw", R"({"target":{"kind":"network","host":"10.0.0.9","port":9100},"data":[]})",
         "La impresora 10.0.0.9:9100 no responde: connection timed out"},
        {"tpe_ping", request.c_str(), "busy"},
        {"tpe_pay", request.c_str(), "Permission denied"},
    };
    for (const Case& c : cases) {
        host.failWith = c.failure;
        EXPECT_EQ(failureOf(table, c.name, Json::parse(c.args)), c.failure) << c.name;
    }
}

TEST(CommandTable, PrinterCommandsDecodeTargetsAndAnswerAsTabled) {
    RecordingHost host;
    host::CommandTable table(host);
    // Null arguments do for a command that takes none; the second call passes an empty object and
    // works as well.
    EXPECT_EQ(test::runTask(table.call("list_printers", nullptr)), Json::array())
        << "no printers is an empty list, not an error";
    host.printers = {{"Tiquetera"}, {"PDF"}};
    EXPECT_EQ(test::runTask(table.call("list_printers", Json::object())),
              Json::parse(R"([{"name":"Tiquetera"},{"name":"PDF"}])"));

    EXPECT_EQ(test::runTask(table.call(
                  "print_raw",
                  Json::parse(R"({"target":{"kind":"system","name":" Caja 1 "},"data":[27,64,0,255]})"))),
              Json(nullptr));
    // Stops the test here if the target is absent or of the other kind, since std::get on the
    // wrong alternative would throw.
    ASSERT_TRUE(host.printedTo && std::holds_alternative<host::SystemPrinter>(*host.printedTo));
    // The blanks at both ends of the name must arrive untrimmed.
    EXPECT_EQ(std::get<host::SystemPrinter>(*host.printedTo).name, " Caja 1 ") << "passed as given";
    // The zero in the middle shows that the data is handled as bytes with a length and is not cut
    // off as a text would be.
    EXPECT_EQ(host.printed, (host::Bytes{27, 64, 0, 255}));

    test::runTask(table.call(
        "print_raw", Json::parse(R"({"target":{"kind":"network","host":"192.168.1.50","port":9100},"data":[]})")));
    ASSERT_TRUE(std::holds_alternative<host::NetworkPrinter>(*host.printedTo));
    EXPECT_EQ(std::get<host::NetworkPrinter>(*host.printedTo).host, "192.168.1.50");
    EXPECT_EQ(std::get<host::NetworkPrinter>(*host.printedTo).port, 9100);
    // The earlier print left four bytes here, so an empty list proves that this job reached the
    // host and that a job without data is allowed.
    EXPECT_TRUE(host.printed.empty());
}

TEST(CommandTable, TerminalCommandsDecodeTheRequestAndAnswerAsTabled) {
    RecordingHost host;
    host::CommandTable table(host);
    const Json args = Json{{"request", Json::parse(kRequest)}};

    // The port without a label must keep the key with a null value; leaving the key out would not
    // compare equal.
    host.ports = {{"COM3", "Prolific USB-Serial"}, {"COM1", std::nullopt}};
    EXPECT_EQ(test::runTask(table.call("tpe_ports", nullptr)),
              Json::parse(R"([{"name":"COM3","label":"Prolific USB-Serial"},{"name":"COM1","label":null}])"));

    // Both answers are tried because false is a valid result of a ping and must not turn into a
    // failure.
    host.pingAnswer = true;
    EXPECT_EQ(test::runTask(table.call("tpe_ping", args)), Json(true));
    host.pingAnswer = false;
    EXPECT_EQ(test::runTask(table.call("tpe_ping", args)), Json(false));
    // Compares the whole decoded request at once, so two swapped fields or a wrongly read number
    // would show.
    EXPECT_EQ(*host.requested,
              (host::TpeRequest{"COM3", 9600, "7E1", 1, 2500, "eur", "payment", 120}));

    // Covers the forms an outcome can take here. An accepted payment without a known amount still
    // carries amount_cents, as null. A refusal gives its detail under "status", while not_sent and
    // uncertain use "reason", and cancelled has no detail.
    const std::pair<host::TpeOutcome, const char*> outcomes[] = {
        {host::TpeOutcome::accepted(1250), R"({"outcome":"accepted","amount_cents":1250})"},
        {host::TpeOutcome::accepted(std::nullopt), R"({"outcome":"accepted","amount_cents":null})"},
        {host::TpeOutcome::refused("7"), R"({"outcome":"refused","status":"7"})"},
        {host::TpeOutcome::notSent("busy"), R"({"outcome":"not_sent","reason":"busy"})"},
        {host::TpeOutcome::uncertain("el resultado llega mal"),
         R"({"outcome":"uncertain","reason":"el resultado llega mal"})"},
        {host::TpeOutcome::cancelled(), R"({"outcome":"cancelled"})"},
    };
    for (const auto& [outcome, json] : outcomes) {
        host.outcome = outcome;
        // Compares the serialised text and not the value, so the order of the keys counts too:
        // sorted by name, amount_cents would come before outcome.
        EXPECT_EQ(test::runTask(table.call("tpe_pay", args)).dump(), json);
    }

    // A host method that returns nothing is answered with null. The last noted call shows that the
    // cancel really got through.
    EXPECT_EQ(test::runTask(table.call("tpe_cancel", nullptr)), Json(nullptr));
    EXPECT_EQ(host.calls.back(), "tpe_cancel");
}

TEST(CommandTable, AbrirPanelHandsTheAddressToTheHostAndAnswersNothing) {
    RecordingHost host;
    host::CommandTable table(host);
    EXPECT_EQ(test::runTask(table.call("abrir_panel", Json{{"url", "https://app.quelvo.com/seller/pos"}})),
              Json(nullptr));
    EXPECT_EQ(host.opened, "https://app.quelvo.com/seller/pos");
    // The table only requires the address to be a text. The one used next is therefore passed on,
    // and the refusal that comes back is the host's.
    host.failWith = "Direcci\xC3\xB3n del panel no v\xC3\xA1lida";
    EXPECT_EQ(failureOf(table, "abrir_panel", Json{{"url", "http://x/seller/pos"}}), *host.failWith);
}

}  // namespace
