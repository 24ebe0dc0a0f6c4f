#pragma once
// The customer records' rules that need no screen: how a record reads in the
// list and the detail (contact, address, facts), the form a record starts
// from, and the body of a save, which carries only what changed.

#include <QString>
#include <utility>
#include <vector>

#include "backoffice/fields.h"
#include "base/json.h"

namespace customers {

inline constexpr int kPage = 30;             // records asked for at a time
inline constexpr int kSearchPauseMs = 250;   // the search waits for the typing to pause
inline constexpr int kFieldMost = 300;       // characters of a form field
inline constexpr int kNotesMost = 2000;      // characters of the notes
inline constexpr int kCreditEntriesShown = 8;

// The form's text fields, in their order (the kind comes first, apart).
const std::vector<const char*>& formFields();

using backoffice::textOf;
// "—" for an empty value.
QString orDash(const QString& value);
// The phone, else the e-mail, else "—".
QString contact(const Json& record);
// The address line; the postal code and town joined by a space; the
// province: those present joined by ", ", or "—".
QString address(const Json& record);
// The country-specific details, their keys in capitals, in the record's order.
std::vector<std::pair<QString, QString>> extraFacts(const Json& record);

struct Form {
    QString kind = QStringLiteral("individual");
    std::vector<std::pair<std::string, QString>> fields;  // formFields() order
    QString value(const char* field) const;
    void set(const char* field, const QString& value);
};
// A new form (`record` null): "individual" and every field empty; an edit
// form: the record's values, missing ones as empty text.
Form formFor(const Json& record);

// What a save sends: `kind` when it differs from the record's (always for a
// new customer); each field whose trimmed value differs from the record's
// trimmed value (every field for a new customer) as the trimmed text, or null
// when empty, except `name`, which is always the trimmed text.
Json changedBody(const Json& record, const Form& form);

}  // namespace customers
