/*
 * Works out the purchases view's requests and display values as free functions over a Filter or a
 * JSON record, leaving the sending to callers. A Filter goes through listQuery for the list and
 * countQueries for the figures beside it; Counts stores values under the names countQueries gives.
 * Those values become Figure buttons, and toggledQuick or toggledDrafts returns the Filter that
 * follows a press. One rule links these functions: a quick filter outranks status and period, so a
 * change to it in listQuery must be matched in the draft figure and the two "enabled" checks. The
 * remaining functions read one document or supplier and choose its pill, numbers, day, payment
 * request or contact text.
 */
#include "backoffice/purchases/purchases.h"

#include <QStringList>

#include "backoffice/documents/documents.h"
#include "backoffice/fields.h"

namespace purchases {

using backoffice::numberOf;
using backoffice::textOf;

namespace {

// Only a JSON true counts: a missing member, another type such as "true" or 1, or a value that is
// no object all give false.
bool yes(const Json& value, const char* member) {
    if (!value.is_object()) return false;
    const auto found = value.find(member);
    return found != value.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

const std::vector<QString>& tabs() {
    static const std::vector<QString> kTabs = {"invoice", "order", "delivery_note", "return", "suppliers"};
    return kTabs;
}

const std::vector<QString>& paymentMethods() {
    static const std::vector<QString> kMethods = {"transfer", "card", "cash", "cash_on_delivery", "other"};
    return kMethods;
}

// Starts from a default Filter and copies over what survives, so a field added to Filter is reset
// on a change of tab unless it is copied here too.
Filter freshTab(const Filter& from, const QString& kind) {
    Filter fresh;
    fresh.kind = kind;
    fresh.supplierId = from.supplierId;
    fresh.supplierName = from.supplierName;
    return fresh;
}

// Optional members are left out rather than sent empty. For example, an invoice filter with period
// "month" and today 17 May sends `from` as 1 May; setting quick to "overdue" drops `from` and
// `status` and adds `payment` "overdue".
Json listQuery(const Filter& f, const QDate& today, int limit, int offset) {
    Json out{{"kind", f.kind.toStdString()}};
    // The status stays in the filter while a quick filter hides it, so it applies again once the
    // quick filter is cleared.
    const bool quick = !f.quick.isEmpty();
    if (!quick && !f.status.isEmpty()) out["status"] = f.status.toStdString();
    // These two quick names double as the values of `payment`, so renaming one changes the
    // request.
    if (f.quick == QLatin1String("pending") || f.quick == QLatin1String("overdue")) out["payment"] = f.quick.toStdString();
    if (f.quick == QLatin1String("approval")) out["approval"] = "pending";
    if (!f.supplierId.empty()) out["supplier_id"] = f.supplierId;
    const QString q = f.search.trimmed();
    if (!q.isEmpty()) out["q"] = q.toStdString();
    // Drafts have no date that counts yet, and a quick filter looks at every
    // period: an overdue invoice of last year is still owed.
    if (!quick && f.status != QLatin1String("draft")) {
        if (f.period == QLatin1String("month"))
            out["from"] = QDate(today.year(), today.month(), 1).toString(Qt::ISODate).toStdString();
        else if (f.period == QLatin1String("year"))
            out["from"] = QDate(today.year(), 1, 1).toString(Qt::ISODate).toStdString();
    }
    out["limit"] = limit;
    if (offset > 0) out["offset"] = offset;
    return out;
}

// Search, status, period and quick filter are ignored on purpose of scope: the figures describe
// the whole tab for the chosen supplier, not the list as filtered.
std::vector<CountQuery> countQueries(const Filter& f) {
    auto base = [&f] {
        Json q{{"kind", f.kind.toStdString()}, {"limit", 1}};
        if (!f.supplierId.empty()) q["supplier_id"] = f.supplierId;
        return q;
    };
    std::vector<CountQuery> out;
    if (f.kind == QLatin1String("invoice")) {
        Json pending = base(), overdue = base(), approval = base();
        pending["payment"] = "pending";
        overdue["payment"] = "overdue";
        approval["approval"] = "pending";
        // The names must match those in Counts::of and Counts::set, which ignore others. Note
        // "drafts" here against the status value "draft".
        out.push_back({QStringLiteral("pending"), pending});
        out.push_back({QStringLiteral("overdue"), overdue});
        out.push_back({QStringLiteral("approval"), approval});
    }
    Json drafts = base();
    drafts["status"] = "draft";
    out.push_back({QStringLiteral("drafts"), drafts});
    return out;
}

// An unknown name gives -1, the same as a count not loaded yet, so its figure shows a dash.
long long Counts::of(const QString& name) const {
    if (name == QLatin1String("pending")) return pending;
    if (name == QLatin1String("overdue")) return overdue;
    if (name == QLatin1String("approval")) return approval;
    if (name == QLatin1String("drafts")) return drafts;
    return -1;
}

void Counts::set(const QString& name, long long value) {
    if (name == QLatin1String("pending")) pending = value;
    else if (name == QLatin1String("overdue")) overdue = value;
    else if (name == QLatin1String("approval")) approval = value;
    else if (name == QLatin1String("drafts")) drafts = value;
}

namespace {

// A count of -1 gives "—" and stays pressable, since it is not 0; a count of 0 gives "0" and is
// pressable only while set, so that an active filter can still be switched off.
Figure figure(long long count, bool set) {
    return {count < 0 ? QStringLiteral("—") : QString::number(count), set, set || count != 0};
}

}  // namespace

Figure quickFigure(const Filter& filter, const QString& quick, long long count) {
    return figure(count, filter.quick == quick);
}

// A quick filter makes listQuery ignore the status, so a "draft" status beneath one does not light
// this figure.
Figure draftsFigure(const Filter& filter, long long drafts) {
    return figure(drafts, filter.quick.isEmpty() && filter.status == QLatin1String("draft"));
}

Filter toggledQuick(Filter filter, const QString& quick) {
    filter.quick = filter.quick == quick ? QString() : quick;
    return filter;
}

// Takes the filter by value and returns the changed copy; the caller's filter is untouched.
Filter toggledDrafts(Filter filter) {
    // Must be read before quick is cleared. With quick "overdue" over status "draft" the figure is
    // not set, so pressing it shows the drafts; read afterwards, it would count as set and clear
    // the status instead.
    const bool set = filter.quick.isEmpty() && filter.status == QLatin1String("draft");
    filter.quick.clear();
    filter.status = set ? QString() : QStringLiteral("draft");
    return filter;
}

bool statusChoiceEnabled(const Filter& filter) {
    return filter.quick.isEmpty();
}

// Follows the condition under which listQuery sends `from`: the choice is off where the period
// would have no effect.
bool periodChoiceEnabled(const Filter& filter) {
    return filter.quick.isEmpty() && filter.status != QLatin1String("draft");
}

bool isInvoice(const Json& document) {
    return textOf(document, "kind") == QLatin1String("invoice");
}

// The order of the tests sets the priority. Approval matters only until the document is
// registered, and payment only for registered invoices; other kinds stop at "registered".
Pill statusPill(const Json& d) {
    if (textOf(d, "status") != QLatin1String("registered")) {
        const QString approval = textOf(d, "approval_status");
        if (approval == QLatin1String("pending")) return {QStringLiteral("pur.st.approval"), QStringLiteral("warning")};
        if (approval == QLatin1String("rejected")) return {QStringLiteral("pur.st.rejected"), QStringLiteral("error")};
        return {QStringLiteral("inv.status.draft"), QStringLiteral("grey")};
    }
    if (!isInvoice(d)) return {QStringLiteral("pur.registered"), QStringLiteral("ok")};
    // Paid is tested before overdue, so an invoice with both marks shows as paid.
    if (textOf(d, "payment_status") == QLatin1String("paid")) return {QStringLiteral("pur.st.paid"), QStringLiteral("ok")};
    if (yes(d, "overdue")) return {QStringLiteral("pur.st.overdue"), QStringLiteral("error")};
    return {QStringLiteral("pur.st.pending"), QStringLiteral("warning")};
}

Pill stockPill(const Json& d) {
    const QString stock = textOf(d, "stock_status");
    if (stock == QLatin1String("partial")) return {QStringLiteral("pur.stock.partial"), QStringLiteral("warning")};
    if (stock == QLatin1String("full")) return {QStringLiteral("pur.stock.full"), QStringLiteral("ok")};
    return {};
}

double shownAmount(const Json& d) {
    return documents::shownAmount(d);
}

// A number "F-12" with register number "7" gives main "F-12" and below "7"; without the first, "7"
// moves up to main and below stays empty, so it is not shown twice.
Numbers numbersOf(const Json& d) {
    const QString number = textOf(d, "number").trimmed();
    const QString registered = textOf(d, "register_number").trimmed();
    if (number.isEmpty()) return {registered, QString()};
    return {number, registered};
}

QString dayOf(const Json& d) {
    const QString issued = textOf(d, "issue_date");
    return issued.isEmpty() ? textOf(d, "created_at") : issued;
}

QString purchaseDate(const QString& text, const QString& lang) {
    return documents::documentDate(text, lang);
}

bool mayMarkPaid(const Json& d) {
    return isInvoice(d) && textOf(d, "status") == QLatin1String("registered") &&
           textOf(d, "payment_status") != QLatin1String("paid");
}

bool mayMarkUnpaid(const Json& d) {
    return isInvoice(d) && textOf(d, "payment_status") == QLatin1String("paid");
}

// When not paid, `method` and `day` are ignored and the body holds the flag alone.
Json paymentBody(bool paid, const QString& method, const QDate& day) {
    if (!paid) return Json{{"paid", false}};
    return Json{{"paid", true}, {"paid_at", day.toString(Qt::ISODate).toStdString()}, {"payment_method", method.toStdString()}};
}

// An answer that is no object leaves the shown document as it was. Otherwise the answer replaces
// it entirely, apart from the lines.
Json afterPayment(const Json& shown, const Json& answer) {
    if (!answer.is_object()) return shown;
    Json out = answer;
    const auto lines = out.find("lines");
    // An empty array counts as no lines, so it does not wipe those already on screen.
    const bool none = lines == out.end() || !lines->is_array() || lines->empty();
    if (none && shown.is_object() && shown.contains("lines")) out["lines"] = shown["lines"];
    return out;
}

// Blank parts are skipped before joining, so a missing postal code leaves no doubled comma.
QString supplierAddress(const Json& s) {
    QStringList parts;
    for (const char* member : {"address_line", "postal_code", "city"}) {
        const QString part = textOf(s, member).trimmed();
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

QString supplierContact(const Json& s) {
    const QString phone = textOf(s, "phone").trimmed();
    return phone.isEmpty() ? textOf(s, "email").trimmed() : phone;
}

}  // namespace purchases
