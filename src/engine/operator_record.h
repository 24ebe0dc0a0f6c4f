#pragma once
// The employee now working the till ("app:operator", state `operator`). Online
// sign-ins carry a short-lived token from the server that goes with every
// request; offline sign-ins and the account itself have none.

#include <optional>
#include <string>

#include "engine/json.h"

struct OperatorRecord {
    std::string member_id;  // empty when the account has no member id
    std::string name;
    double max_discount = 0;
    bool manager = false;  // "manage" on the till's area ("tpv")
    std::optional<std::string> token;
    std::optional<std::string> expires_at;

    bool operator==(const OperatorRecord&) const = default;
};

void to_json(Json& json, const OperatorRecord& record);
void from_json(const Json& json, OperatorRecord& record);
