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

namespace test {

inline void ignoreCatalogueProgress(long long, long long) {}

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
    std::function<void(long long, long long)> progress = ignoreCatalogueProgress;
    co_await engine->catalogue().refresh(progress);
    co_await engine->outbox().openSession(50);
}

}  // namespace test
