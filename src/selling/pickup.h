#pragma once
// The pickup point's rules that need no screen: reading the customer's code
// from what was typed or scanned, and the texts of the point's own refusals.

#include <QString>
#include <exception>
#include <optional>

namespace pickup {

// The 6 digits of a customer code: "QUELVO-PR:" (any case) followed by
// optional spaces and 6 digits, or, with every white space removed, exactly 6
// digits. Anything else is no code.
std::optional<QString> customerCode(const QString& text);

// A message of the point ("QUELVO_PUNTO_" + CODE, an optional "(value)", then
// a colon) as "pickup.error." + CODE with {value} when the catalogue has that
// text; nullopt otherwise.
std::optional<QString> pointMessage(const QString& message);

// The text shown for a failure of a pickup action: the point's message when it
// is one, else the shared error text rule.
QString errorText(std::exception_ptr error);

// The text of a delivery's warning message, by the same rule (the message
// itself when it is not one of the point's).
QString warningText(const QString& message);

}  // namespace pickup
