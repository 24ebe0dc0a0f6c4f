#pragma once
// The purchases view's rules that need no screen: the tabs and their
// filters, the list request a filter makes and the four counts beside it,
// the figure buttons' states, a document's status pill, numbers, amount and
// stock, the payment's request, and how a supplier's address and contact
// are written.

#include <QDate>
#include <QString>
#include <string>
#include <vector>

#include "base/json.h"

namespace purchases {

inline constexpr int kPage = 30;            // documents asked for at a time
inline constexpr int kSupplierPage = 50;    // suppliers asked for at a time
inline constexpr int kSearchPauseMs = 300;  // a search waits for the typing to pause

// The document tabs in order, then "suppliers".
const std::vector<QString>& tabs();
// The methods offered when marking an invoice paid, "transfer" first.
const std::vector<QString>& paymentMethods();

struct Filter {
    QString kind = QStringLiteral("invoice");  // the document tab
    QString quick;                             // "", "pending", "overdue" or "approval" (invoice tab only)
    QString status;                            // "", "draft" or "registered"
    QString period = QStringLiteral("year");   // "month", "year" or "all"
    QString search;                            // as applied (after the pause)
    std::string supplierId;                    // chosen in the suppliers tab, survives a change of tab
    QString supplierName;
    bool operator==(const Filter&) const = default;
};

// A tab started afresh: every filter back to its default but the supplier's.
Filter freshTab(const Filter& from, const QString& kind);

// `kind`; `status` unless a quick filter is set; `payment` for the quick
// "pending" and "overdue"; `approval` "pending" for the quick "approval";
// `supplier_id`; `q` trimmed; `from` the first day of this month or year
// (local `today`), left out for "all", for drafts and with a quick filter.
Json listQuery(const Filter& filter, const QDate& today, int limit = kPage, int offset = 0);

// The counts beside the list, each a list request of limit 1 for the tab's
// kind and the supplier only: "pending", "overdue" and "approval" on the
// invoice tab, "drafts" on every tab.
struct CountQuery {
    QString name;
    Json query;
};
std::vector<CountQuery> countQueries(const Filter& filter);

// The counts as last loaded, -1 while not known.
struct Counts {
    long long pending = -1, overdue = -1, approval = -1, drafts = -1;
    long long of(const QString& name) const;
    void set(const QString& name, long long value);
};

// A figure that is a button: its text ("—" while unknown), whether its
// filter is set, and whether it can be pressed (not while its count is 0,
// unless it is the one set).
struct Figure {
    QString value;
    bool set = false;
    bool enabled = false;
};
Figure quickFigure(const Filter& filter, const QString& quick, long long count);
Figure draftsFigure(const Filter& filter, long long drafts);
// Pressing a quick figure sets it, or clears it when it is set.
Filter toggledQuick(Filter filter, const QString& quick);
// Pressing the drafts figure clears the quick filter and switches the status
// between "draft" and all.
Filter toggledDrafts(Filter filter);
bool statusChoiceEnabled(const Filter& filter);
bool periodChoiceEnabled(const Filter& filter);

// A pill: its message key and tone name ("ok", "warning", "error", "grey").
struct Pill {
    QString key;
    QString tone;
};
Pill statusPill(const Json& document);
// "pur.stock.partial" or "pur.stock.full"; an empty key for anything else.
Pill stockPill(const Json& document);

// `amount_due` when it is not 0, else `total`.
double shownAmount(const Json& document);
// The supplier's number, else the register number, empty without either;
// `below` is the register number when both exist.
struct Numbers {
    QString main;
    QString below;
};
Numbers numbersOf(const Json& document);
// The document's day: `issue_date`, else `created_at`.
QString dayOf(const Json& document);
// A date's first ten characters as that day, at noon so that no time zone
// moves it, in `lang`'s date format; "—" when missing.
QString purchaseDate(const QString& text, const QString& lang);

bool isInvoice(const Json& document);
// A registered invoice not yet paid: the payment form is offered.
bool mayMarkPaid(const Json& document);
// A paid invoice: "pur.unpay" is offered.
bool mayMarkUnpaid(const Json& document);
// The payment's body: paid on `day` by `method`, or not paid.
Json paymentBody(bool paid, const QString& method = QString(), const QDate& day = QDate());
// The detail after a payment's answer: the answer, with the lines shown
// before when it brings none.
Json afterPayment(const Json& shown, const Json& answer);

// The supplier's address line, postal code and city, those it has, joined by ", ".
QString supplierAddress(const Json& supplier);
// Its phone, else its e-mail.
QString supplierContact(const Json& supplier);

}  // namespace purchases
