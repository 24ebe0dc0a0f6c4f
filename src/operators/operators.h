#pragma once
// Who is working the till: the operator's record and the records the engine's
// operator operations give back (the operations themselves are Engine
// members, in engine/engine_operators.cpp).

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"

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
QUELVO_JSON_RECORD_DECLARE(OperatorRecord)

// One person who may take the till: from the server's list, or offline from
// the PIN records kept on this device.
struct OperatorEntry {
    std::string member_id;
    std::string name;
    double max_discount = 0;

    bool operator==(const OperatorEntry&) const = default;
};
void to_json(Json& json, const OperatorEntry& entry);
void from_json(const Json& json, OperatorEntry& entry);

struct OperatorOptions {
    bool online = false;  // the list came from the server
    std::vector<OperatorEntry> operators;
};

// A discount above the seller's limit, authorised by someone whose limit
// covers it: online with the server's token, offline with the authoriser's
// member id.
struct DiscountAuthorization {
    std::optional<std::string> token;
    std::optional<std::string> offline_by;
    std::string name;
};
