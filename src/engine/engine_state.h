#pragma once
// The engine's state record: the program's own records (each from its own
// folder, members with their JSON names) and the values the server owns
// ("as received"), kept as JSON.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/records.h"
#include "base/json.h"
#include "catalog/catalog_index.h"
#include "operators/operators.h"
#include "outbox/device_book.h"
#include "store/keys.h"

// The one state record of the till. Screens read it; only the engine changes it.
struct EngineState {
    bool ready = false;
    std::optional<std::string> storeError;
    Config config = defaultConfig();
    std::optional<AuthRecord> auth;
    std::optional<FiscalRecord> fiscal;
    // JSON name "register" (a reserved word in C++).
    std::optional<RegisterRecord> register_;
    std::optional<DeviceBook> book;
    Json session = nullptr;
    std::shared_ptr<const CatalogIndex> catalog = std::make_shared<CatalogIndex>();
    Json catalogMeta = nullptr;
    std::optional<OperatorRecord> operator_;  // JSON name "operator"
    bool online = false;
    Json sync = nullptr;
    std::optional<std::string> syncError;
    int unsent = 0;
    Json pending = nullptr;
    Json prepaid = nullptr;
    Json attempt = nullptr;
    bool charging = false;
    bool bankBusy = false;
    Json outcome = nullptr;
};

// Which screen the state asks for, tested in a fixed order.
enum class Screen { Wait, LocalData, SignIn, Revoked, Registration, Lock, Main };
Screen screenFor(const EngineState& state);
const char* screenName(Screen screen);
