#pragma once
// The rules of the web shop's orders that need no screen: which orders need
// work at the store, which new arrival chimes, and the texts of the
// platform's QUELVO_ refusals of the order actions.

#include <QString>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"

namespace orders {

// The order has lines still to pick and pack.
bool hasLinesToPrepare(const Json& order);
// Lines to prepare, or a carrier of the platform ("carrier" other than
// "ninguno") and a package whose carrier was not asked for yet.
bool needsAttention(const Json& order);
// The orders of `list` (an array of order records) that need attention, in order.
std::vector<Json> attentionOrders(const Json& list);
long long attentionCount(const Json& list);

// The ids of the orders of `list`.
std::set<std::string> orderIds(const Json& list);
// Whether `list` holds an order not among `seen` that has lines to prepare:
// the new arrival that chimes.
bool bringsNewOrderToPrepare(const std::set<std::string>& seen, const Json& list);

// A message "CODE", "CODE(value)", "CODE: detail" or "CODE(value): detail",
// CODE being "QUELVO_" and capital letters and underscores.
struct PlatformCode {
    QString code;
    QString value;   // inside the parentheses, or empty
    QString detail;  // the value when there is one, else the text after the colon
};
std::optional<PlatformCode> parsePlatformCode(const QString& message);

// The catalogue's text for such a message in `lang`: "orders.error." + CODE,
// else the carriers' general texts for an unknown QUELVO_TRANSPORTE_ or
// QUELVO_ENVIOS_ code; nullopt for any other message.
std::optional<QString> platformText(const QString& lang, const QString& message);

// The text shown for a failure of an order action: a server refusal with a
// platform code as above, anything else through the shared error text rule.
QString errorText(const QString& lang, std::exception_ptr error);
QString errorText(std::exception_ptr error);

}  // namespace orders
