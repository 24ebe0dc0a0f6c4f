// The host command table on any arguments: the input's first line names the
// command (as the till or a technician would type it), the rest is the JSON
// text of its arguments. A call either fails with one HostError text or
// reaches the host with arguments that mean exactly what the JSON said.

#include "fuzz_support.h"
#include "host/command_table.h"

namespace {

class CheckingHost final : public host::Host {
public:
    host::Bytes protectKey(host::Bytes data) override { return data; }
    host::Bytes unprotectKey(host::Bytes data) override { return data; }
    QCoro::Task<std::vector<host::PrinterListEntry>> listPrinters() override {
        co_return std::vector<host::PrinterListEntry>{{"Caja"}};
    }
    QCoro::Task<void> printRaw(host::PrinterTarget target, host::Bytes data) override {
        printed = std::move(data);
        printedTo = std::move(target);
        co_return;
    }
    std::vector<host::SerialPortEntry> tpePorts() override { return {}; }
    QCoro::Task<bool> tpePing(host::TpeRequest request) override {
        requested = std::move(request);
        co_return true;
    }
    QCoro::Task<host::TpeOutcome> tpePay(host::TpeRequest request) override {
        requested = std::move(request);
        co_return host::TpeOutcome::accepted(1);
    }
    void tpeCancel() override {}
    QCoro::Task<void> abrirPanel(std::string url) override {
        opened = std::move(url);
        co_return;
    }

    std::optional<host::Bytes> printed;
    std::optional<host::PrinterTarget> printedTo;
    std::optional<host::TpeRequest> requested;
    std::optional<std::string> opened;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    fuzz::Input input(data, size);
    const std::string name(input.until('\n'));
    const std::string_view text = input.rest();
    Json args = Json::parse(text.begin(), text.end(), nullptr, false);
    if (args.is_discarded()) return 0;
    const Json sent = args;

    CheckingHost host;
    host::CommandTable table(host);
    auto finished = fuzz::run(table.call(name, std::move(args)));
    if (finished.error) {
        try {
            std::rethrow_exception(finished.error);
        } catch (const host::HostError&) {
            return 0;  // the table's own refusal
        } catch (...) {
            fuzz::fault("a failure other than the table's HostError");
        }
    }
    if (!table.contains(name)) fuzz::fault("an unknown command ran");
    (void)finished.value->dump();
    if (host.printed && host::byteListJson(*host.printed) != sent.at("data")) {
        fuzz::fault("printed bytes differ from the argument");
    }
    if ((name == "protect_key" || name == "unprotect_key") && *finished.value != sent.at("data")) {
        fuzz::fault("key bytes differ from the argument");
    }
    if (host.requested &&
        !(host::tpeRequestFromJson(host::toJson(*host.requested)) == *host.requested)) {
        fuzz::fault("the terminal request does not survive its JSON form");
    }
    if (host.opened && *host.opened != sent.at("url").get<std::string>()) {
        fuzz::fault("the panel address changed on its way");
    }
    return 0;
}
