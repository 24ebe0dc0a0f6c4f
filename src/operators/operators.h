#pragma once
// Who is working the till: the operator's record and the records the engine's
// operator operations give back (the operations themselves are the engine's
// OperatorService, in engine/operator_service.cpp).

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
// the PIN records kept on this device. Read leniently: a damaged item of the
// server's list reads as an entry without a member, which the list leaves out.
struct OperatorEntry {
    std::string member_id;
    std::string name;
    double max_discount = 0;

    bool operator==(const OperatorEntry&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(OperatorEntry)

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
