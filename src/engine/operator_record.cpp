/*
 * Converts the operator record to and from JSON. Writing gives every field a key, while reading
 * accepts missing or wrongly typed fields and puts defaults in their place.
 */
#include "engine/operator_record.h"

namespace {

std::optional<std::string> optionalText(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

void to_json(Json& json, const OperatorRecord& record) {
    // Token and expiry start as null and are filled in only when present, so their keys exist even
    // for an offline sign-in.
    json = Json{{"member_id", record.member_id},
                {"name", record.name},
                {"max_discount", record.max_discount},
                {"manager", record.manager},
                {"token", nullptr},
                {"expires_at", nullptr}};
    if (record.token) json["token"] = *record.token;
    if (record.expires_at) json["expires_at"] = *record.expires_at;
}

void from_json(const Json& json, OperatorRecord& record) {
    record.member_id = optionalText(json, "member_id").value_or("");
    record.name = optionalText(json, "name").value_or("");
    const auto discount = json.find("max_discount");
    // A limit that is missing or not a number, such as "15" in quotes, becomes 0, so damaged data
    // grants no discount.
    record.max_discount = discount != json.end() && discount->is_number() ? discount->get<double>() : 0;
    const auto manager = json.find("manager");
    record.manager = manager != json.end() && manager->is_boolean() && manager->get<bool>();
    record.token = optionalText(json, "token");
    record.expires_at = optionalText(json, "expires_at");
}
