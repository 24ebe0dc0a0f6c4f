#include "engine/engine_state.h"

#include "engine/api.h"

namespace {

// Readers that accept a missing or null member and keep the default then:
// records written by an older version of the program still load.
template <typename T>
void read(const Json& j, const char* name, T& out) {
    auto found = j.find(name);
    if (found != j.end() && !found->is_null()) found->get_to(out);
}

template <typename T>
void read(const Json& j, const char* name, std::optional<T>& out) {
    auto found = j.find(name);
    if (found != j.end() && !found->is_null()) {
        out = found->get<T>();
    } else {
        out.reset();
    }
}

void readJson(const Json& j, const char* name, Json& out) {
    auto found = j.find(name);
    out = found == j.end() ? Json(nullptr) : *found;
}

template <typename T>
void writeIfSet(Json& j, const char* name, const std::optional<T>& value) {
    if (value) j[name] = *value;
}

template <typename T>
Json orNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

void requireObject(const Json& j, const char* record) {
    if (!j.is_object()) {
        throw std::runtime_error(std::string("registro no válido: ") + record);
    }
}

}  // namespace

void to_json(Json& j, const PrinterSetting& value) {
    j = Json::object();
    j["kind"] = value.kind;
    writeIfSet(j, "name", value.name);
    writeIfSet(j, "host", value.host);
    writeIfSet(j, "port", value.port);
    writeIfSet(j, "width", value.width);
    writeIfSet(j, "drawer", value.drawer);
}

void from_json(const Json& j, PrinterSetting& value) {
    requireObject(j, "printer");
    value = PrinterSetting{};
    read(j, "kind", value.kind);
    read(j, "name", value.name);
    read(j, "host", value.host);
    read(j, "port", value.port);
    read(j, "width", value.width);
    read(j, "drawer", value.drawer);
}

void to_json(Json& j, const Config& value) {
    j = Json::object();
    j["backend_url"] = value.backend_url;
    j["lang"] = value.lang;
    j["printer"] = value.printer;
    if (value.tpe) j["tpe"] = *value.tpe;
}

void from_json(const Json& j, Config& value) {
    requireObject(j, "config");
    value = defaultConfig();
    read(j, "backend_url", value.backend_url);
    read(j, "lang", value.lang);
    read(j, "printer", value.printer);
    auto tpe = j.find("tpe");
    if (tpe != j.end() && !tpe->is_null()) {
        value.tpe = *tpe;
    } else {
        value.tpe.reset();
    }
}

Config defaultConfig() {
    Config config;
    config.backend_url = api::kDefaultBackendUrl;
    return config;
}

Config mergeConfig(const Json& stored) {
    Json merged = defaultConfig();
    if (stored.is_object()) {
        for (const auto& [name, value] : stored.items()) {
            if (!value.is_null()) merged[name] = value;
        }
    }
    return merged.get<Config>();
}

void to_json(Json& j, const AuthRecord& value) {
    j = Json{{"token", value.token},
             {"email", value.email},
             {"seller_id", orNull(value.seller_id)},
             {"seller_name", orNull(value.seller_name)},
             {"account", value.account}};
}

void from_json(const Json& j, AuthRecord& value) {
    requireObject(j, "auth");
    value = AuthRecord{};
    read(j, "token", value.token);
    read(j, "email", value.email);
    read(j, "seller_id", value.seller_id);
    read(j, "seller_name", value.seller_name);
    readJson(j, "account", value.account);
}

void to_json(Json& j, const FiscalRecord& value) {
    j = Json{{"profile", value.profile}, {"rules", value.rules}};
}

void from_json(const Json& j, FiscalRecord& value) {
    requireObject(j, "fiscal");
    readJson(j, "profile", value.profile);
    readJson(j, "rules", value.rules);
}

void to_json(Json& j, const RegisterRecord& value) {
    j = Json{{"id", value.id}, {"name", value.name}};
}

void from_json(const Json& j, RegisterRecord& value) {
    requireObject(j, "register");
    value = RegisterRecord{};
    read(j, "id", value.id);
    read(j, "name", value.name);
}

void to_json(Json& j, const TicketSeries& value) {
    j = Json{{"id", value.id},
             {"code", value.code},
             {"reset_yearly", value.reset_yearly},
             {"last_number", value.last_number},
             {"last_year", orNull(value.last_year)},
             {"last_issue_date", orNull(value.last_issue_date)}};
}

void from_json(const Json& j, TicketSeries& value) {
    requireObject(j, "series");
    value = TicketSeries{};
    read(j, "id", value.id);
    read(j, "code", value.code);
    read(j, "reset_yearly", value.reset_yearly);
    read(j, "last_number", value.last_number);
    read(j, "last_year", value.last_year);
    read(j, "last_issue_date", value.last_issue_date);
}

void to_json(Json& j, const DeviceBook& value) {
    j = Json{{"device_id", value.device_id},
             {"register_id", value.register_id},
             {"last_sequence", value.last_sequence},
             {"series", value.series},
             {"revoked", value.revoked}};
}

void from_json(const Json& j, DeviceBook& value) {
    requireObject(j, "device:book");
    value = DeviceBook{};
    read(j, "device_id", value.device_id);
    read(j, "register_id", value.register_id);
    read(j, "last_sequence", value.last_sequence);
    read(j, "series", value.series);
    read(j, "revoked", value.revoked);
}

void to_json(Json& j, const OperatorRecord& value) {
    j = Json{{"member_id", value.member_id},       {"name", value.name},
             {"max_discount", value.max_discount}, {"manager", value.manager},
             {"token", orNull(value.token)},       {"expires_at", orNull(value.expires_at)}};
}

void from_json(const Json& j, OperatorRecord& value) {
    requireObject(j, "operator");
    value = OperatorRecord{};
    read(j, "member_id", value.member_id);
    read(j, "name", value.name);
    read(j, "max_discount", value.max_discount);
    read(j, "manager", value.manager);
    read(j, "token", value.token);
    read(j, "expires_at", value.expires_at);
}

Screen screenFor(const EngineState& state) {
    if (!state.ready) return Screen::Wait;
    if (state.storeError) return Screen::LocalData;
    const bool storeChosen = state.auth && state.auth->seller_id && !state.auth->seller_id->empty();
    if (!storeChosen || !state.fiscal) return Screen::SignIn;
    if (state.book && state.book->revoked) return Screen::Revoked;
    if (state.book && state.operator_) return Screen::Main;
    if (state.book) return Screen::Lock;
    return Screen::Registration;
}

const char* screenName(Screen screen) {
    switch (screen) {
        case Screen::Wait:
            return "wait";
        case Screen::LocalData:
            return "local_data";
        case Screen::SignIn:
            return "sign_in";
        case Screen::Revoked:
            return "revoked";
        case Screen::Registration:
            return "registration";
        case Screen::Lock:
            return "lock";
        case Screen::Main:
            return "main";
    }
    return "wait";
}
