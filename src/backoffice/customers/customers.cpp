/*
 * Shapes customer records for display and carries edits back as a save body. formFor copies a
 * record into a Form, set and value work on that copy, and changedBody compares it with the same
 * record to find what to send. Both ends walk formFields(), so a field added there is loaded and
 * saved alike.
 */
#include "backoffice/customers/customers.h"

#include <QStringList>

namespace customers {

const std::vector<const char*>& formFields() {
    static const std::vector<const char*> kFields = {"name",        "tax_id", "phone",    "email", "address_line",
                                                     "postal_code", "city",   "province", "notes"};
    return kFields;
}

// Blank text counts as empty, but a value with content comes back untrimmed, so callers that want
// clean edges trim first.
QString orDash(const QString& value) {
    return value.trimmed().isEmpty() ? QStringLiteral("—") : value;
}

QString contact(const Json& record) {
    const QString phone = textOf(record, "phone").trimmed();
    if (!phone.isEmpty()) return phone;
    return orDash(textOf(record, "email").trimmed());
}

QString address(const Json& record) {
    QStringList town;
    for (const char* member : {"postal_code", "city"}) {
        const QString part = textOf(record, member).trimmed();
        if (!part.isEmpty()) town << part;
    }
    QStringList parts;
    // An empty town drops out here like any other part, so a record with only a street and a
    // province reads "street, province" with no doubled comma.
    for (const QString& part : {textOf(record, "address_line").trimmed(), town.join(QLatin1Char(' ')),
                                textOf(record, "province").trimmed()}) {
        if (!part.isEmpty()) parts << part;
    }
    return orDash(parts.join(QStringLiteral(", ")));
}

std::vector<std::pair<QString, QString>> extraFacts(const Json& record) {
    std::vector<std::pair<QString, QString>> facts;
    const Json extra = record.is_object() ? record.value("extra", Json()) : Json();
    if (!extra.is_object()) return facts;
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // A value that isn't a string, such as the number 5, is shown as "—" and its key still
        // gets a row.
        const QString value = it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        facts.emplace_back(QString::fromStdString(it.key()).toUpper(), orDash(value));
    }
    return facts;
}

QString Form::value(const char* field) const {
    for (const auto& [name, value] : fields)
        if (name == field) return value;
    return {};
}

// An existing field is overwritten in place, which keeps the order. An unknown name is appended,
// but changedBody never sends it because it reads only the names in formFields().
void Form::set(const char* field, const QString& value) {
    for (auto& [name, held] : fields) {
        if (name == field) {
            held = value;
            return;
        }
    }
    fields.emplace_back(field, value);
}

Form formFor(const Json& record) {
    Form form;
    if (record.is_object()) {
        const QString kind = textOf(record, "kind");
        // A record without a kind keeps the form's default, which changedBody then sees as a
        // difference and sends.
        if (!kind.isEmpty()) form.kind = kind;
    }
    for (const char* field : formFields()) form.fields.emplace_back(field, textOf(record, field));
    return form;
}

Json changedBody(const Json& record, const Form& form) {
    const bool isNew = !record.is_object();
    Json body = Json::object();
    if (isNew || form.kind != textOf(record, "kind")) body["kind"] = form.kind.toStdString();
    for (const char* field : formFields()) {
        const QString now = form.value(field).trimmed();
        if (!isNew && now == textOf(record, field).trimmed()) continue;
        // With a stored phone "600", a form value of " 600 " is skipped above and a cleared one is
        // sent as null. A cleared name goes out as "". The string_view makes this compare text
        // rather than pointers.
        const bool asNull = now.isEmpty() && std::string_view(field) != "name";
        body[field] = asNull ? Json(nullptr) : Json(now.toStdString());
    }
    return body;
}

}  // namespace customers
