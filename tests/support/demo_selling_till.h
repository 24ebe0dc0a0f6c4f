#pragma once
// An engine brought to a till ready to sell on the demo server, through the
// same calls the screens make: the owner signed in, the Madrid store chosen,
// this computer registered on "Caja 1", the catalogue downloaded and the
// register opened with 50 in the drawer.

#include <QCoro/QCoroTask>
#include <functional>
#include <string>
#include <vector>

#include "engine/account.h"
#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "engine/outbox_service.h"
#include "selling/printer_port.h"

namespace test {

inline void ignoreCatalogueProgress(long long, long long) {}

// A till already registered: its catalogue downloaded and the register
// opened with 50 in the drawer.
inline QCoro::Task<void> openRegisteredTill(Engine* engine) {
    std::function<void(long long, long long)> progress = ignoreCatalogueProgress;
    co_await engine->catalogue().refresh(progress);
    co_await engine->outbox().openSession(50);
}

inline QCoro::Task<void> openDemoSellingTill(Engine* engine) {
    std::vector<Json> stores =
        co_await engine->account().login("duena@demo.quelvo.test", "Demo-duena-2026");
    Json madrid;
    for (const Json& s : stores) {
        if (s.value("id", std::string()) == "sel_es_madrid") madrid = s;
    }
    co_await engine->account().chooseSeller(madrid);
    RegisterRecord caja{"reg_es_1", "Caja 1"};
    co_await engine->account().registerDevice(caja, std::string("Mostrador"));
    co_await openRegisteredTill(engine);
}

// Installed printers for the settings to list; a print fails with `failure`.
class ListedPrinters : public selling::PrinterPort {
public:
    ListedPrinters(std::vector<std::string> names, std::string failure)
        : m_names(std::move(names)), m_failure(std::move(failure)) {}
    QCoro::Task<void> send(PrinterSetting, QByteArray) override {
        throw std::runtime_error(m_failure);
    }
    QCoro::Task<std::vector<std::string>> installedPrinters() override { co_return m_names; }

private:
    std::vector<std::string> m_names;
    std::string m_failure;
};

}  // namespace test
