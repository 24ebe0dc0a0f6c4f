/*
 * Turns the JSON document list into rows of finished, translated text and serves them by role.
 * setDocuments resolves every fallback, date and amount up front, so data does no formatting while
 * the view paints. Because the texts are fixed at that point, a change of language needs another
 * setDocuments call.
 */
#include "backoffice/documents/document_model.h"

#include "backoffice/documents/documents.h"
#include "backoffice/fields.h"
#include "i18n/i18n.h"
#include "selling/money.h"

namespace documents {

using backoffice::textOf;

DocumentModel::DocumentModel(QObject* parent) : ListRows(CurrentRole, parent) {}

QVariant DocumentModel::data(const QModelIndex& index, int role) const {
    const DocumentEntry* entry = entryAt(index);
    // An index without an entry gives an empty QVariant for every role.
    if (!entry) return {};
    const DocumentEntry& e = *entry;
    switch (role) {
        case Qt::DisplayRole:
        case NumberRole: return e.number;
        case IdRole: return QString::fromStdString(e.id);
        case DateRole: return e.date;
        case CustomerRole: return e.customer;
        case KindRole: return e.kind;
        case DraftRole: return e.draft;
        case StateRole: return e.state;
        case AmountRole: return e.amount;
        case CurrentRole: return isCurrent(e);
        default: return {};
    }
}

void DocumentModel::setDocuments(const Json& list, const QString& lang) {
    std::vector<DocumentEntry> rows;
    // Anything but an array is read as an empty list, which clears the rows.
    for (const Json& d : list.is_array() ? list : Json::array()) {
        const QString number = textOf(d, "number");
        const QString issued = textOf(d, "issue_date");
        // The member is checked to be an object before it is indexed, since a const JSON value
        // must not be indexed by a missing key.
        const QString customer = d.is_object() && d.value("customer", Json()).is_object() ? textOf(d["customer"], "name") : QString();
        // Any status other than "draft", even a missing one, is labelled as issued below.
        const bool draft = textOf(d, "status") == QLatin1String("draft");
        const QString currency = textOf(d, "currency_code");
        // The values follow DocumentEntry's field order; six neighbouring texts share a type, so a
        // swap would compile unnoticed. A document without an issue date shows its creation date.
        rows.push_back({textOf(d, "id").toStdString(),
                        number.isEmpty() ? i18n::translate(lang, "inv.no_number") : number,
                        documentDate(issued.isEmpty() ? textOf(d, "created_at") : issued, lang, i18n::Year::TwoDigits),
                        customer.isEmpty() ? i18n::translate(lang, "inv.no_customer") : customer,
                        i18n::translate(lang, QStringLiteral("inv.kind.") + textOf(d, "kind")),
                        i18n::translate(lang, draft ? "inv.status.draft" : "inv.status.issued"),
                        selling::formatMoney(shownAmount(d), currency.isEmpty() ? "eur" : currency.toStdString()),
                        draft});
    }
    setEntries(std::move(rows));
}

}  // namespace documents
