/*
 * Lists the members that take part in each record's JSON conversion, and builds a configuration by
 * laying stored members over the defaults in JSON form.
 */
#include "account/records.h"

QUELVO_JSON_RECORD(PrinterSetting, "printer", AbsentField::Omit, kind, name, host, port, width,
                   drawer)
QUELVO_JSON_RECORD(Config, "config", AbsentField::Omit, backend_url, lang, printer, tpe)
QUELVO_JSON_RECORD(AuthRecord, "auth", AbsentField::Null, token, email, seller_id, seller_name,
                   account)
QUELVO_JSON_RECORD(FiscalRecord, "fiscal", AbsentField::Null, profile, rules)
QUELVO_JSON_RECORD(RegisterRecord, "register", AbsentField::Null, id, name)

Config defaultConfig() {
    return Config{};
}

Config mergeConfig(const Json& stored) {
    Json merged = defaultConfig();
    if (stored.is_object()) {
        for (const auto& [name, value] : stored.items()) {
            // With the default lang "es", a stored null lang leaves "es" in place.
            if (!value.is_null()) merged[name] = value;
        }
    }
    return merged.get<Config>();
}
