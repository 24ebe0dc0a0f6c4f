#pragma once
// The engine's state record and the records it keeps in the local store. Each
// member carries its JSON name; records the server owns ("as received") stay
// JSON values.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog_index.h"
#include "engine/json.h"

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
void to_json(Json& j, const PrinterSetting& value);
void from_json(const Json& j, PrinterSetting& value);

// "app:config"
struct Config {
    std::string backend_url;  // without trailing "/"
    std::string lang = "es";
    PrinterSetting printer;
    std::optional<Json> tpe;  // card terminal settings; absent means kind "none"

    bool operator==(const Config&) const = default;
};
void to_json(Json& j, const Config& value);
void from_json(const Json& j, Config& value);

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
void to_json(Json& j, const AuthRecord& value);
void from_json(const Json& j, AuthRecord& value);

// "app:fiscal": the store's tax profile and its country's rules, as received.
struct FiscalRecord {
    Json profile = nullptr;
    Json rules = nullptr;

    bool operator==(const FiscalRecord&) const = default;
};
void to_json(Json& j, const FiscalRecord& value);
void from_json(const Json& j, FiscalRecord& value);

// "app:register": the till this device belongs to.
struct RegisterRecord {
    std::string id;
    std::string name;

    bool operator==(const RegisterRecord&) const = default;
};
void to_json(Json& j, const RegisterRecord& value);
void from_json(const Json& j, RegisterRecord& value);

// The device's own ticket series.
struct TicketSeries {
    std::string id;
    std::string code;
    bool reset_yearly = false;
    long long last_number = 0;
    std::optional<int> last_year;
    std::optional<std::string> last_issue_date;

    bool operator==(const TicketSeries&) const = default;
};
void to_json(Json& j, const TicketSeries& value);
void from_json(const Json& j, TicketSeries& value);

// "device:book"
struct DeviceBook {
    std::string device_id;
    std::string register_id;
    long long last_sequence = 0;
    TicketSeries series;
    bool revoked = false;

    bool operator==(const DeviceBook&) const = default;
};
void to_json(Json& j, const DeviceBook& value);
void from_json(const Json& j, DeviceBook& value);

// "app:operator": the employee now working the till.
struct OperatorRecord {
    std::string member_id;
    std::string name;
    double max_discount = 0;
    bool manager = false;
    std::optional<std::string> token;
    std::optional<std::string> expires_at;

    bool operator==(const OperatorRecord&) const = default;
};
void to_json(Json& j, const OperatorRecord& value);
void from_json(const Json& j, OperatorRecord& value);


// Store keys of the engine's records.
namespace keys {
inline constexpr const char* kConfig = "app:config";
inline constexpr const char* kAuth = "app:auth";
inline constexpr const char* kFiscal = "app:fiscal";
inline constexpr const char* kRegister = "app:register";
inline constexpr const char* kSession = "app:session";
inline constexpr const char* kOperator = "app:operator";
inline constexpr const char* kOwner = "app:owner";
inline constexpr const char* kPendingCharge = "app:pending-charge";
inline constexpr const char* kTpeAttempt = "app:tpe-attempt";
inline constexpr const char* kTpePrepaid = "app:tpe-prepaid";
inline constexpr const char* kDeviceBook = "device:book";
inline constexpr const char* kEventPrefix = "device:event:";
inline constexpr const char* kCatalogMeta = "catalog:meta";
inline constexpr const char* kCatalogPagePrefix = "catalog:page:";
}  // namespace keys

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
