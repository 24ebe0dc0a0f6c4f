/*
 * Prepares a wallet's movements for a table: each JSON movement becomes a local date, a translated
 * concept and a signed amount. The model asks the free functions for the concept's key and the
 * amount's text while it builds its rows, so that data() only hands out finished values. The
 * language is kept with the rows because the headers are translated when a view asks for them.
 */
#include "backoffice/wallet/wallet.h"

#include <QDateTime>

#include "i18n/i18n.h"
#include "selling/money.h"

namespace wallet {

// The wallet's own currency wins, then the store's, then "eur"; a code that is null, empty or not
// text counts as absent.
std::string currencyOf(const Json& wallet, const std::string& storeCurrency) {
    if (wallet.is_object()) {
        const Json code = wallet.value("currency_code", Json());
        if (code.is_string() && !code.get<std::string>().empty()) return code.get<std::string>();
    }
    return storeCurrency.empty() ? std::string("eur") : storeCurrency;
}

// The order of the checks decides: a cash top-up comes first, then anything tied to an order
// whatever its type, then the type's own text. A "topup" without cash or order gives
// "wallet.mv.topup" if the language has that text.
QString movementKey(const Json& movement, const QString& lang) {
    if (!movement.is_object()) return QStringLiteral("wallet.mv.other");
    // The type is read as a string only once it is known to be one, since value() with a string
    // default throws on a null or a number.
    const std::string type = movement.value("type", Json("")).is_string() ? movement.value("type", std::string()) : std::string();
    if (type == "topup" && movement.value("cash", false) == true) return QStringLiteral("wallet.mv.cash");
    const Json order = movement.value("order", Json());
    if (!order.is_null()) return QStringLiteral("wallet.mv.order");
    const QString key = QStringLiteral("wallet.mv.") + QString::fromStdString(type);
    // A type without a catalogue text falls through to the general concept, so no raw key reaches
    // the table.
    if (!type.empty() && i18n::hasText(lang, key)) return key;
    return QStringLiteral("wallet.mv.other");
}

QString signedAmount(double amount, const std::string& currency) {
    const QString text = selling::formatMoney(amount, currency);
    return amount > 0 ? QStringLiteral("+") + text : text;
}

MovementsModel::MovementsModel(QObject* parent) : QAbstractTableModel(parent) {}

void MovementsModel::setMovements(const Json& movements, const std::string& currency, const QString& lang) {
    std::vector<Row> rows;
    if (movements.is_array()) {
        for (const Json& mv : movements) {
            if (!mv.is_object()) continue;
            const Json at = mv.value("created_at", Json());
            const QDateTime when = at.is_string() ? QDateTime::fromString(QString::fromStdString(at.get<std::string>()), Qt::ISODateWithMs)
                                                  : QDateTime();
            const Json amount = mv.value("amount", Json(0));
            const double value = amount.is_number() ? amount.get<double>() : 0;
            // The date is taken after conversion to local time: a movement at 23:30 UTC shows the
            // next day where the clock is two hours ahead. A missing or unreadable time leaves the
            // cell empty, and a non-numeric amount counts as 0.
            rows.push_back({when.isValid() ? i18n::shortDate(when.toLocalTime().date(), lang) : QString(),
                            i18n::translate(lang, movementKey(mv, lang)), signedAmount(value, currency), value < 0});
        }
    }
    // Equal rows in the same language send no reset, so a repeated refresh leaves the view's
    // selection alone.
    if (rows == m_rows && lang == m_lang) return;
    beginResetModel();
    m_rows = std::move(rows);
    m_lang = lang;
    endResetModel();
}

int MovementsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int MovementsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MovementsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case Date: return row.date;
            case Concept: return row.label;
            case Amount: return row.amount;
            default: return {};
        }
    }
    // Answered for every column, so a view can mark the whole row and not just the amount.
    if (role == NegativeRole) return row.negative;
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant MovementsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Date: return i18n::translate(m_lang, "wallet.date");
        case Concept: return i18n::translate(m_lang, "wallet.concept");
        case Amount: return i18n::translate(m_lang, "wallet.amount");
        default: return {};
    }
}

}  // namespace wallet
