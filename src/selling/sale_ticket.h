#pragma once
// The ticket of a sale made on the device (without connection): a simplified
// invoice in Spain, a till receipt in Algeria, as ESC/POS bytes. Its language
// follows the store's country, not the interface language.

#include <QByteArray>
#include <QDateTime>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "selling/cart.h"
#include "selling/money.h"

namespace selling {

// The store's tax profile as printed; an empty text means the field is absent.
struct TicketProfile {
    std::string trade_name;
    std::string legal_name;
    std::string tax_id;
    std::string address_line;
    std::string postal_code;
    std::string city;
    std::string country;  // two-letter ISO code; "DZ" is Algeria
    std::string rc;       // extra.rc: the trade register number, printed in Algeria only
    std::string phone;
    std::string footer;
};

// The fiscal rules of the store's country that the ticket uses.
struct TicketRules {
    std::string currency_code;
    std::string time_zone;  // IANA zone of the store
    std::string tax_name;   // IVA, TVA…
};

struct SaleTicketInput {
    TicketProfile profile;
    TicketRules rules;
    std::string number;
    QDateTime sold_at;
    std::vector<SaleLine> lines;
    SaleAmounts amounts;
    std::vector<Payment> payments;  // the settled payments of `amounts`
    std::optional<double> cash_tendered;
    std::optional<std::string> served_by;
    bool offline = false;
    int width = 48;
    bool open_drawer = false;
};

// The profile and rules as the server gives them (missing and null fields
// read as absent; `extra`.`rc` becomes `rc`).
TicketProfile ticketProfileFromJson(const Json& profile);
TicketRules ticketRulesFromJson(const Json& rules);

QByteArray buildSaleTicket(const SaleTicketInput& input);

}  // namespace selling
