/*
 * Turns the JSON lists of purchase documents and suppliers into table rows, and answers a view's
 * questions about those rows. The row builders push cells in the order in which the header
 * functions list their columns, so the two must be changed together. Headers are text keys, while
 * cells hold finished text. PurchaseTable finds rows by id, so the current mark follows its
 * document when the rows are replaced.
 */
#include "backoffice/purchases/purchase_table.h"

#include <algorithm>

#include "backoffice/fields.h"
#include "backoffice/purchases/purchases.h"
#include "i18n/i18n.h"
#include "selling/money.h"

namespace purchases {

using backoffice::textOf;

namespace {

QString orDash(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("—") : text.trimmed();
}

}  // namespace

// Use the same `invoiceTab` here and in documentHeaders: the category sits before the state, so a
// mismatch shifts the state and the total by one column.
std::vector<Row> documentRows(const Json& list, const QString& lang, bool invoiceTab) {
    std::vector<Row> rows;
    // Anything but an array gives no rows. The conditional yields a copy of the list, which lives
    // until the loop ends.
    for (const Json& d : list.is_array() ? list : Json::array()) {
        const Numbers numbers = numbersOf(d);
        const Json supplier = d.is_object() ? d.value("supplier", Json()) : Json();
        const QString name = textOf(supplier, "name");
        const Pill pill = statusPill(d);
        const QString currency = textOf(d, "currency_code");
        Row row{textOf(d, "id").toStdString(), {}};
        row.cells.push_back({numbers.main.isEmpty() ? i18n::translate(lang, "inv.no_number") : numbers.main, numbers.below});
        row.cells.push_back({purchaseDate(dayOf(d), lang)});
        row.cells.push_back({name.isEmpty() ? i18n::translate(lang, "pur.no_supplier") : name});
        if (invoiceTab) {
            const QString category = textOf(d, "category");
            // The stored category completes a text key: "rent" would look up "pur.cat.rent".
            row.cells.push_back({category.isEmpty() ? QStringLiteral("—") : i18n::translate(lang, QStringLiteral("pur.cat.") + category)});
        }
        row.cells.push_back({i18n::translate(lang, pill.key), {}, pill.tone});
        // Without a currency the amount is shown in euros; a given code is lowercased first, so
        // "USD" is passed as "usd". The last field marks the cell as an amount, which data() hands
        // out as AmountRole.
        row.cells.push_back({selling::formatMoney(shownAmount(d), currency.isEmpty() ? "eur" : currency.toLower().toStdString()),
                             {}, {}, true});
        rows.push_back(std::move(row));
    }
    return rows;
}

QStringList documentHeaders(bool invoiceTab) {
    QStringList headers{"pur.number", "inv.date", "pur.supplier"};
    if (invoiceTab) headers << "pur.category";
    headers << "inv.state" << "inv.total";
    return headers;
}

std::vector<Row> supplierRows(const Json& list) {
    std::vector<Row> rows;
    for (const Json& s : list.is_array() ? list : Json::array()) {
        Row row{textOf(s, "id").toStdString(), {}};
        // The trade name goes below the name and stays empty when there is none, without a dash.
        row.cells.push_back({orDash(textOf(s, "name")), textOf(s, "trade_name").trimmed()});
        row.cells.push_back({orDash(textOf(s, "tax_id"))});
        row.cells.push_back({orDash(textOf(s, "city"))});
        row.cells.push_back({orDash(supplierContact(s))});
        rows.push_back(std::move(row));
    }
    return rows;
}

QStringList supplierHeaders() {
    return {"pur.supplier", "pur.tax_id", "pur.city", "pur.contact"};
}

void PurchaseTable::setCurrent(const std::string& id) {
    if (id == m_current) return;
    const int before = rowOf(m_current);
    m_current = id;
    // The mark belongs to the whole row, so all its columns are announced. An id that is not
    // listed gives -1 and is skipped.
    for (int row : {before, rowOf(id)})
        if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1), {CurrentRole});
}

int PurchaseTable::rowOf(const std::string& id) const {
    // An empty id means no selection, so it must not match a row whose own id is empty.
    if (id.empty()) return -1;
    for (size_t i = 0; i < rows().size(); ++i)
        if (rows()[i].id == id) return static_cast<int>(i);
    return -1;
}

std::string PurchaseTable::idAt(int row) const {
    // A row out of range, such as the -1 of an invalid index, gives an empty id.
    return row >= 0 && row < rowCount() ? rows()[static_cast<size_t>(row)].id : std::string();
}

QVariant PurchaseTable::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index);
    if (!row) return {};
    // The id and the current mark belong to the row, so they are answered before the column is
    // checked against its cells.
    if (role == IdRole) return QString::fromStdString(row->id);
    if (role == CurrentRole) return !m_current.empty() && row->id == m_current;
    // A row may hold fewer cells than the table has columns; the missing ones read as empty
    // instead of indexing past the end.
    if (static_cast<size_t>(index.column()) >= row->cells.size()) return {};
    const Cell& cell = row->cells[static_cast<size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole: return cell.text;
        case BelowRole: return cell.below;
        case ToneRole: return cell.tone;
        case AmountRole: return cell.amount;
        default: return {};
    }
}

}  // namespace purchases
