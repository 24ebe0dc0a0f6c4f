#pragma once
// The records of the account and of this computer's configuration, as the
// local store keeps them: the configuration ("app:config"), the signed-in
// account ("app:auth"), the store's tax profile ("app:fiscal") and the till
// this device belongs to ("app:register"). Records the server owns stay JSON
// values inside them.

#include <optional>
#include <string>

#include "api/client.h"
#include "base/json.h"
#include "base/json_record.h"

// Receipt printer setting: kind "none", "system" (name, width, drawer) or
// "network" (host, port, width, drawer). Members not given stay absent.
struct PrinterSetting {
    std::string kind = "none";
    std::optional<std::string> name;
    std::optional<std::string> host;
    std::optional<int> port;
    std::optional<int> width;
    std::optional<bool> drawer;

    bool operator==(const PrinterSetting&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(PrinterSetting)

// "app:config"
struct Config {
    std::string backend_url = api::kDefaultBackendUrl;  // without trailing "/"
    std::string lang = "es";
    PrinterSetting printer;
    std::optional<Json> tpe;  // card terminal settings; absent means kind "none"

    bool operator==(const Config&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(Config)

// The configuration of a first start.
Config defaultConfig();
// A stored configuration merged field by field over the defaults: stored
// fields win, nested records are replaced whole, null or absent fields keep
// the default. Anything but an object gives the defaults.
Config mergeConfig(const Json& stored);

// "app:auth": the signed-in account and the chosen store.
struct AuthRecord {
    std::string token;
    std::string email;
    std::optional<std::string> seller_id;
    std::optional<std::string> seller_name;
    Json account = nullptr;  // the member record as the server gave it, or null

    bool operator==(const AuthRecord&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(AuthRecord)

// "app:fiscal": the store's tax profile and its country's rules, as received.
struct FiscalRecord {
    Json profile = nullptr;
    Json rules = nullptr;

    bool operator==(const FiscalRecord&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(FiscalRecord)

// "app:register": the till this device belongs to.
struct RegisterRecord {
    std::string id;
    std::string name;

    bool operator==(const RegisterRecord&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(RegisterRecord)
