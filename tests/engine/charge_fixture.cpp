/*
 * Brings a till to the point where it can charge, using the real API client against a running
 * platform, and turns the result into the records an engine starts from. registerTill() does all
 * the network work and returns the raw answers; tillRecords() takes them and only builds records,
 * so it can be repeated with another printer. The answers must come from the same base URL that is
 * passed to the second step.
 */
#include "charge_fixture.h"

#include <stdexcept>

#include "base/json_fields.h"

namespace test {

namespace {

struct SetupClient {
    std::string base;
    std::string token;
    std::string seller;
    QNetworkAccessManager network;
    api::Client client;

    // The callbacks read the fields at the time of each call, so a token or store assigned later
    // applies from the next request. They capture this object, which therefore must not be copied
    // or moved.
    explicit SetupClient(std::string baseUrl)
        : base(std::move(baseUrl)),
          client(&network, api::Settings{[this] { return base; },
                                         [this]() -> std::optional<std::string> {
                                             if (token.empty()) return std::nullopt;
                                             return token;
                                         },
                                         [this]() -> std::optional<std::string> { return seller; },
                                         []() -> std::optional<std::string> { return std::nullopt; },
                                         api::kDefaultTimeoutMs}) {}
};

}  // namespace

TillRecords registerTill(const QString& baseUrl) {
    SetupClient setup(baseUrl.toStdString());
    TillRecords till;
    // Login goes out while the token is still empty, so none is supplied; the calls after it
    // depend on both assignments.
    setup.token = runTask(setup.client.login(kDemoEmail, kDemoPassword));
    setup.seller = kDemoStore;
    till.token = setup.token;
    till.fiscal = runTask(setup.client.fiscal());
    Json device = {{"register_id", kDemoRegister}, {"name", "Mostrador"}, {"platform", "linux"}};
    till.device = runTask(setup.client.registerDevice(std::move(device)));
    till.session = runTask(setup.client.openRegister(kDemoRegister, 100));
    const Json page = runTask(setup.client.catalogPage(till.device["id"].get<std::string>(), 0, 60));
    for (const Json& item : page["items"]) {
        // A missing price becomes null and is skipped too. Tracked and weighed items are left out,
        // so what remains sells without stock or a weight.
        if (!item.value("price", Json()).is_number()) continue;
        if (item.value("tracked", false) || item.value("weighed", false)) continue;
        till.items.push_back(item);
    }
    if (till.items.size() < 2) throw std::runtime_error("not enough sellable items");
    return till;
}

std::vector<KvRecord> tillRecords(const TillRecords& till, const QString& baseUrl,
                                  const PrinterSetting& printer) {
    Config config = defaultConfig();
    config.backend_url = baseUrl.toStdString();
    config.printer = printer;
    AuthRecord auth;
    auth.token = till.token;
    auth.email = kDemoEmail;
    auth.seller_id = kDemoStore;
    auth.seller_name = "Demo";
    FiscalRecord fiscal{till.fiscal["profile"], till.fiscal["rules"]};
    RegisterRecord reg{kDemoRegister, "Caja 1"};
    DeviceBook book;
    book.device_id = till.device["id"].get<std::string>();
    book.register_id = kDemoRegister;
    // A device answer without a sequence counts as zero.
    book.last_sequence = till.device.value("last_sequence", 0LL);
    book.series = till.device["series"].get<TicketSeries>();
    return {toRecord(keys::kConfig, Json(config)), toRecord(keys::kAuth, Json(auth)),
            toRecord(keys::kFiscal, Json(fiscal)), toRecord(keys::kRegister, Json(reg)),
            toRecord(keys::kDeviceBook, Json(book)), toRecord(keys::kSession, till.session)};
}

}  // namespace test
