/*
 * Flattens order records into rows and keeps a list model in step with them. A new list or a new
 * language rebuilds all the rows from the stored list, and take() then compares them with the old
 * ones to choose between a full reset and signals for the changed rows alone. Whether buttons are
 * enabled is held once in the model and not in the rows, so switching it needs no rebuild. Each
 * row carries its order's id, by which buttonRow finds a button again.
 */
#include "backoffice/orders/order_rows.h"

#include <QDateTime>

#include "backoffice/orders/orders.h"
#include "i18n/i18n.h"

namespace orders {

namespace {

// Numbers are accepted as well as strings, so a quantity of 2 and one of "2" read the same.
QString text(const Json& value, const char* member) {
    if (!value.is_object()) return {};
    const auto found = value.find(member);
    if (found == value.end()) return {};
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    if (found->is_number()) return QString::fromStdString(found->dump());
    return {};
}

// Gives a reference into `value`, or to one shared empty array, so callers loop without copying.
// It holds only as long as `value` lives.
const Json& items(const Json& value, const char* member) {
    static const Json kEmpty = Json::array();
    if (!value.is_object()) return kEmpty;
    const auto found = value.find(member);
    return found != value.end() && found->is_array() ? *found : kEmpty;
}

QString lineText(const Json& line) {
    return text(line, "quantity") + QStringLiteral(" × ") + text(line, "title");
}

// The order's creation as a local date and time in the interface language.
QString placedAt(const QString& iso, const QString& lang) {
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // A date that can't be read is shown as it came, not dropped.
    if (!at.isValid()) return iso;
    return i18n::shortDateTime(at, lang);
}

OrderRow make(RowKind kind, QString words, Tone tone = Tone::Plain) {
    OrderRow row;
    row.kind = kind;
    row.text = std::move(words);
    row.tone = tone;
    return row;
}

// The head is pushed whatever the order holds, so a card has at least one row and rows[start]
// exists at the end. An order with two lines to prepare and no packages gives five rows: head,
// heading, two lines and the Ready button.
void addCard(std::vector<OrderRow>& rows, const Json& order, const QString& lang) {
    const auto t = [&lang](const QString& key) { return i18n::translate(lang, key); };
    const std::string id = text(order, "id").toStdString();
    const QString carrier = text(order, "carrier");
    const std::size_t start = rows.size();

    OrderRow head = make(RowKind::Head, QStringLiteral("#") + text(order, "display_id") +
                                            QStringLiteral("  ") + text(order, "customer"));
    const QString city = text(order, "city");
    const QString when = placedAt(text(order, "created_at"), lang);
    // Without a city the separator goes too, and the date stands alone.
    head.sub = city.isEmpty() ? when : city + QStringLiteral(" · ") + when;
    head.side = t(QStringLiteral("orders.carrier.") + carrier);
    // The same test as in attentionCount, so the heads in the warning tone are exactly the orders
    // it counts.
    head.tone = needsAttention(order) ? Tone::Warning : Tone::Good;
    rows.push_back(head);

    if (hasLinesToPrepare(order)) {
        rows.push_back(make(RowKind::Heading, t(QStringLiteral("orders.to_prepare"))));
        for (const Json& line : items(order, "to_prepare")) {
            rows.push_back(make(RowKind::Line, lineText(line)));
        }
        OrderRow ready = make(RowKind::Button, t(QStringLiteral("orders.ready")));
        // Ready concerns the whole order, so this button's packageId stays empty.
        ready.action = RowAction::Ready;
        rows.push_back(ready);
    }
    for (const Json& package : items(order, "ready")) {
        rows.push_back(make(RowKind::Heading, t(QStringLiteral("orders.prepared"))));
        for (const Json& item : items(package, "items")) {
            rows.push_back(make(RowKind::Line, lineText(item)));
        }
        // value() throws on anything but an object, so that is checked first. A package of another
        // type counts as not requested.
        const bool requested = package.is_object() && package.value("carrier_requested", false) == true;
        const QString state = text(package, "carrier_state");
        if (requested) {
            // The "office" state replaces the carrier's own note and is the one requested case
            // shown as a warning.
            rows.push_back(state == QLatin1String("office")
                               ? make(RowKind::Note, t(QStringLiteral("orders.office")), Tone::Warning)
                               : make(RowKind::Note, t(QStringLiteral("orders.requested.") + carrier),
                                      Tone::Good));
        } else if (carrier == QLatin1String("ninguno")) {
            // Without a carrier there is nobody to call, so the package gets a note and no button.
            rows.push_back(make(RowKind::Note, t(QStringLiteral("orders.no_carrier")), Tone::Muted));
        } else {
            // This note comes in addition to the button: a package in the "ready" state can still
            // have its carrier called.
            if (state == QLatin1String("ready")) {
                rows.push_back(
                    make(RowKind::Note, t(QStringLiteral("orders.label_no_pickup")), Tone::Warning));
            }
            OrderRow call = make(RowKind::Button, t(QStringLiteral("orders.call_carrier")));
            call.action = RowAction::CallCarrier;
            // An order may hold several packages, each with its own button; this id tells them
            // apart.
            call.packageId = text(package, "id").toStdString();
            rows.push_back(call);
        }
    }
    // Done once the card is complete, since only then is its last row known. Starting at `start`
    // leaves the earlier cards in `rows` alone.
    for (std::size_t i = start; i < rows.size(); ++i) rows[i].orderId = id;
    rows[start].first = true;
    rows.back().last = true;
}

}  // namespace

std::vector<OrderRow> orderRows(const Json& list, const QString& lang) {
    std::vector<OrderRow> rows;
    if (!list.is_array()) return rows;
    for (const Json& order : list) {
        if (order.is_object()) addCard(rows, order, lang);
    }
    return rows;
}

OrderRowsModel::OrderRowsModel(QObject* parent) : QAbstractListModel(parent) {}

int OrderRowsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: Qt asks for the children of a valid parent too, and a row has none.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant OrderRowsModel::data(const QModelIndex& index, int role) const {
    // The upper bound matters because row() uses at(), which throws past the end.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const OrderRow& r = row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return r.text;
        case Qt::ToolTipRole:
            return r.kind == RowKind::Head ? r.text + QLatin1Char('\n') + r.sub : r.text;
        case KindRole:
            return static_cast<int>(r.kind);
        case SubRole:
            return r.sub;
        case SideRole:
            return r.side;
        case ToneRole:
            return static_cast<int>(r.tone);
        case ActionRole:
            return static_cast<int>(r.action);
        case EnabledRole:
            // Rows that are not buttons report enabled whatever the flag says, so
            // setActionsEnabled has to announce the button rows only.
            return r.kind != RowKind::Button || m_actionsEnabled;
        case FirstRole:
            return r.first;
        case LastRole:
            return r.last;
        default:
            return {};
    }
}

void OrderRowsModel::setOrders(const Json& list) {
    if (list == m_list) return;
    m_list = list.is_array() ? list : Json::array();
    take(orderRows(m_list, m_lang));
}

void OrderRowsModel::setLanguage(const QString& lang) {
    if (lang == m_lang) return;
    m_lang = lang;
    // The language changes words but never the number of rows, so take() goes the row-by-row way
    // and views keep their selection.
    take(orderRows(m_list, m_lang));
}

void OrderRowsModel::take(std::vector<OrderRow> rows) {
    if (rows.size() != m_rows.size()) {
        // A different number of rows resets the model without working out which came or went. The
        // rows must be swapped between the two calls, as Qt requires.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Same shape: only the rows that differ are told, in runs.
    int runStart = -1;
    // Goes one step past the last row so that a run reaching the end is closed as well. With six
    // rows of which 1, 2 and 5 differ, it signals 1 to 2 at i = 3, and 5 alone at i = 6.
    for (int i = 0; i <= static_cast<int>(rows.size()); ++i) {
        const bool differs =
            i < static_cast<int>(rows.size()) && !(rows[static_cast<std::size_t>(i)] == m_rows[static_cast<std::size_t>(i)]);
        if (differs) {
            // Stored before the signal goes out, because views read the new values through data()
            // when they hear it.
            m_rows[static_cast<std::size_t>(i)] = std::move(rows[static_cast<std::size_t>(i)]);
            if (runStart < 0) runStart = i;
        } else if (runStart >= 0) {
            emit dataChanged(index(runStart), index(i - 1));
            runStart = -1;
        }
    }
}

void OrderRowsModel::setActionsEnabled(bool enabled) {
    if (enabled == m_actionsEnabled) return;
    m_actionsEnabled = enabled;
    for (int i = 0; i < rowCount(); ++i) {
        if (row(i).kind == RowKind::Button) emit dataChanged(index(i), index(i), {EnabledRole});
    }
}

// An empty packageId matches any package, so the order's first button with that action is found.
// To reach one particular CallCarrier button, pass its package.
int OrderRowsModel::buttonRow(RowAction action, const std::string& orderId,
                              const std::string& packageId) const {
    for (int i = 0; i < rowCount(); ++i) {
        const OrderRow& r = row(i);
        if (r.kind == RowKind::Button && r.action == action && r.orderId == orderId &&
            (packageId.empty() || r.packageId == packageId))
            return i;
    }
    return -1;
}

}  // namespace orders
