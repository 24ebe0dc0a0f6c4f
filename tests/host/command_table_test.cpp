#include <gtest/gtest.h>

#include <string>

#include "host/command_table.h"
#include "run_task.h"

namespace {

// Records what reached the host; answers with the bytes reversed.
class RecordingHost : public host::Host {
public:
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
    std::vector<std::string> calls;
    std::optional<std::string> failWith;
};

std::string failureOf(host::CommandTable& table, const std::string& name, const Json& args) {
    try {
        test::runTask(table.call(name, args));
    } catch (const host::HostError& error) {
        return error.what();
    }
    return "(no failure)";
}

TEST(CommandTable, KeyCommandsTakeAndGiveListsOfBytes) {
    RecordingHost host;
    host::CommandTable table(host);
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(table, c.name, Json::parse(c.args)), c.failure) << c.name << " " << c.args;
    }
    EXPECT_TRUE(host.calls.empty()) << "no refused call reaches the host";
}

TEST(CommandTable, PassesTheHostsFailureTextUnchanged) {
    RecordingHost host;
    host.failWith = "clave no v\xC3\xA1lida";
    host::CommandTable table(host);
    EXPECT_EQ(failureOf(table, "protect_key", Json::parse(R"({"data":[1,2]})")), "clave no v\xC3\xA1lida");
    host.failWith = "DPAPI: The data is invalid.";
    EXPECT_EQ(failureOf(table, "unprotect_key", Json::parse(R"({"data":[1,2]})")), "DPAPI: The data is invalid.");
}

}  // namespace
