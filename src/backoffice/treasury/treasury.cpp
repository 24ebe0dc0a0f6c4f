/*
 * Turns forecast, account and bank line JSON into figures, chart geometry, display texts and table
 * rows. The free functions keep no state: each reads its JSON and gives back a value, with a
 * fallback for absent data. The two table models build their rows with these helpers and hand them
 * to the shared base, which holds rows and language and tells the views what changed. A view then
 * reads the prepared texts, so nothing is formatted while painting except the headers, which are
 * translated on each request.
 */
#include "backoffice/treasury/treasury.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "backoffice/fields.h"
#include "i18n/i18n.h"
#include "selling/money.h"

namespace treasury {

using backoffice::numberOf;
using backoffice::textOf;

namespace {

QString say(const QString& lang, const QString& key, const QVariantMap& params = {}) {
    return i18n::translate(lang, key, params);
}

// Any status other than the two named, an empty one included, gets the warning tone, so a new
// status stands out instead of passing as settled.
const char* toneOfStatus(const QString& status) {
    if (status == QLatin1String("matched")) return "ok";
    if (status == QLatin1String("ignored")) return "grey";
    return "warning";
}

}  // namespace

std::string currencyOf(const Json& forecast) {
    const QString code = textOf(forecast, "currency_code");
    return code.isEmpty() ? std::string("eur") : code.toStdString();
}

// Zero amounts fall in the outgoing branch and add nothing. Upcoming amounts of 12.50, -3.20 and
// -1.00 give inflows 12.50 and outflows 4.20.
Figures figures(const Json& forecast) {
    Figures out;
    selling::Cents in = 0, outCents = 0;
    // The object check comes first because value() throws on any other JSON type; a forecast that
    // is null then counts as having no items.
    const Json upcoming = forecast.is_object() ? forecast.value("upcoming", Json::array()) : Json::array();
    if (upcoming.is_array()) {
        for (const Json& item : upcoming) {
            // Each amount becomes whole cents before it is added, so binary fractions don't pile
            // up over a long list.
            const selling::Cents c = selling::toCents(numberOf(item, "amount"));
            (c > 0 ? in : outCents) += c > 0 ? c : -c;
        }
    }
    out.inflows = selling::fromCents(in);
    out.outflows = selling::fromCents(outCents);
    const Json accounts = forecast.is_object() ? forecast.value("opening_accounts", Json::array()) : Json::array();
    if (accounts.is_array()) {
        for (const Json& account : accounts) {
            const QString asOf = textOf(account, "as_of");
            // Comparing as text picks the latest date only while all dates have the same
            // year-month-day form, where text order is date order.
            if (!asOf.isEmpty() && asOf > out.statementDate) out.statementDate = asOf;
        }
    }
    return out;
}

QString shortDate(const QString& isoDate, const QString& lang) {
    // Only the first ten characters are parsed, so a full timestamp works too and gives the day as
    // written, without conversion to local time.
    const QDate date = QDate::fromString(isoDate.left(10), Qt::ISODate);
    if (!date.isValid()) return isoDate;
    const QDateTime noon(date, QTime(12, 0));
    return i18n::localeOf(lang).toString(noon.date(), QStringLiteral("d MMM"));
}

// Scales all weeks to one range that always includes zero. With balances 300, -100, 200 and 0, top
// is 300, bottom -100 and range 400, so the zero line lies at 300 / 400 × 180 = 135. The first bar
// is 135 high and starts at y 0; the second is 45 high and reaches from 135 down to 180.
Chart chart(const Json& weeks, const std::string& currency, const QString& lang) {
    Chart out;
    // The empty case must leave before weeks[0] is read and before the width is divided by the
    // number of weeks.
    if (!weeks.is_array() || weeks.empty()) return out;
    double largest = numberOf(weeks[0], "balance"), smallest = largest;
    for (const Json& week : weeks) {
        largest = std::max(largest, numberOf(week, "balance"));
        smallest = std::min(smallest, numberOf(week, "balance"));
    }
    // Clamping to zero keeps the zero line within the box when all balances have the same sign:
    // with 200 and 500 bottom is 0, not 200, so bar heights stay proportional to the balances.
    const double top = std::max(0.0, largest);
    const double bottom = std::min(0.0, smallest);
    // When every balance is zero the range would be 0; 1 avoids the division by zero.
    const double range = top - bottom == 0 ? 1 : top - bottom;
    out.zeroY = top / range * kChartHeight;
    const double slot = kChartWidth / static_cast<double>(weeks.size());
    for (std::size_t i = 0; i < weeks.size(); ++i) {
        const Json& week = weeks[i];
        const double balance = numberOf(week, "balance");
        WeekBar bar;
        // The minimum height keeps a week with a zero or tiny balance visible as a thin line.
        const double height = std::max(kLowestBar, std::abs(balance) / range * kChartHeight);
        bar.negative = balance < 0;
        bar.now = i == 0;
        // y is the upper edge, as y grows downwards: a positive bar starts its own height above
        // the zero line, a negative one at the line itself. With four weeks a slot is 25 wide, so
        // the second bar starts at 25 + 3.75 and is 17.5 wide.
        bar.rect = QRectF(slot * static_cast<double>(i) + slot * 0.15, bar.negative ? out.zeroY : out.zeroY - height,
                          slot * 0.7, height);
        bar.tooltip = textOf(week, "start") + QStringLiteral(" – ") + textOf(week, "end") + QStringLiteral(": ") +
                      selling::formatMoney(balance, currency) + QStringLiteral(" (+") +
                      selling::formatMoney(numberOf(week, "inflows"), currency) + QStringLiteral(" / −") +
                      selling::formatMoney(numberOf(week, "outflows"), currency) + QStringLiteral(")");
        if (i % 2 == 0) bar.label = shortDate(textOf(week, "start"), lang);
        out.bars.push_back(bar);
    }
    return out;
}

// The kind decides before the label does: a tax uses its label as part of a catalogue key, and the
// two estimates ignore it. Other kinds show the label, then the reference, then a dash.
Concept upcomingConcept(const Json& item, const QString& lang) {
    const QString kind = textOf(item, "kind");
    const QString label = textOf(item, "label");
    const QString reference = textOf(item, "reference");
    // The reference goes into the translated text, so the second field stays empty; trimming
    // removes the space left at an edge when there is no reference.
    if (kind == QLatin1String("tax"))
        return {say(lang, QStringLiteral("treas.tax.") + label, {{"ref", reference}}).trimmed(), QString()};
    if (kind == QLatin1String("estimated_sales") || kind == QLatin1String("estimated_purchases"))
        return {say(lang, QStringLiteral("treas.kind.") + kind), reference};
    if (!label.isEmpty()) return {label, reference};
    // The reference as the concept is not repeated after it.
    if (!reference.isEmpty()) return {reference, QString()};
    return {QStringLiteral("—"), QString()};
}

std::string kindTone(const std::string& kind) {
    if (kind == "receivable" || kind == "estimated_sales") return "ok";
    if (kind == "tax") return "warning";
    return "grey";
}

// Filters left empty are omitted from the query rather than sent as empty values. The offset
// counts lines, not pages: with a limit of 50 the second page starts at 50.
Json lineQuery(const LineFilter& filter, int offset) {
    Json query{{"limit", 50}, {"offset", offset}, {"sugzererazs", "0"}};
    if (!filter.accountId.isEmpty()) query["account_id"] = filter.accountId.toStdString();
    if (!filter.direction.isEmpty()) query["direction"] = filter.direction.toStdString();
    if (!filter.status.isEmpty()) query["status"] = filter.status.toStdString();
    const QString q = filter.q.trimmed();
    if (!q.isEmpty()) query["q"] = q.toStdString();
    return query;
}

QString accountLabel(const Json& account) {
    const QString bank = textOf(account, "bank_name");
    return textOf(account, "name") + (bank.isEmpty() ? QString() : QStringLiteral(" · ") + bank);
}

QString accountNote(const Json& account, const QString& lang) {
    QString iban = textOf(account, "iban");
    // Spaces go first so that the last four characters are all digits or letters of the account
    // number: "13 32" at the end gives "1332", not "3 32".
    iban.remove(QLatin1Char(' '));
    const QString start = iban.isEmpty() ? QString() : QStringLiteral("•••• ") + iban.right(4) + QStringLiteral(" · ");
    const auto unmatched = static_cast<long long>(numberOf(account, "unmatched"));
    return start + (unmatched > 0 ? say(lang, QStringLiteral("treas.unmatched"), {{"n", QString::number(unmatched)}})
                                  : say(lang, QStringLiteral("treas.all_matched")));
}

QString accountBalance(const Json& account) {
    const Json statement = account.is_object() ? account.value("last_statement", Json()) : Json();
    // A balance of 0 is a number and is shown as money; only a missing or non-numeric one gives
    // the dash.
    if (!statement.is_object() || !statement.value("closing_balance", Json()).is_number()) return QStringLiteral("—");
    QString code = textOf(account, "currency_code");
    if (code.isEmpty()) code = QStringLiteral("eur");
    return selling::formatMoney(numberOf(statement, "closing_balance"), code.toStdString());
}

LinesModel::LinesModel(std::vector<const char*> headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)) {}

void LinesModel::replaceRows(std::vector<Row> rows, const QString& lang) {
    // The language is compared as well, because the headers are translated from m_lang even when
    // the rows are equal. Leaving early spares the views a reset, which would drop their
    // selection.
    if (rows == m_rows && lang == m_lang) return;
    beginResetModel();
    m_rows = std::move(rows);
    m_lang = lang;
    endResetModel();
}

void LinesModel::appendRows(std::vector<Row> rows) {
    // An empty page must not reach beginInsertRows, whose last row would then come before the
    // first.
    if (rows.empty()) return;
    const int first = rowCount();
    // The last row is inclusive: 3 rows added to 50 are announced as 50 to 52. The announcement
    // has to come before m_rows grows.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void LinesModel::clearRows() {
    if (m_rows.empty()) return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int LinesModel::rowCount(const QModelIndex& parent) const {
    // A flat table: its cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant LinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        const auto column = static_cast<std::size_t>(index.column());
        // A row with fewer cells than there are headers shows blanks in the remaining columns.
        return column < row.cells.size() ? QVariant(row.cells[column]) : QVariant();
    }
    if (role == DetailRole) return row.detail;
    if (role == ToneRole) return QString::fromStdString(row.tone);
    if (role == NegativeRole) return row.negative;
    return {};
}

QVariant LinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section >= 0 && section < columnCount() ? say(m_lang, QString::fromLatin1(m_headers[static_cast<std::size_t>(section)]))
                                                   : QVariant();
}

UpcomingModel::UpcomingModel(QObject* parent)
    : LinesModel({"treas.date", "treas.concept", "treas.kind", "treas.amount"}, parent) {}

void UpcomingModel::setItems(const Json& upcoming, const std::string& currency, const QString& lang) {
    std::vector<Row> rows;
    if (upcoming.is_array()) {
        for (const Json& item : upcoming) {
            if (!item.is_object()) continue;
            // The namespace is needed here: inside the class, Concept alone means the column
            // enumerator.
            const treasury::Concept c = upcomingConcept(item, lang);
            const double amount = numberOf(item, "amount");
            const QString kind = textOf(item, "kind");
            const QString money = selling::formatMoney(amount, currency);
            // The cells are positional and must follow the order of the Column enum and of the
            // header keys. Only the plus sign is added here.
            rows.push_back({{shortDate(textOf(item, "date"), lang), c.text,
                             say(lang, QStringLiteral("treas.kind.") + kind),
                             amount > 0 ? QStringLiteral("+") + money : money},
                            c.reference, kindTone(kind.toStdString()), amount < 0});
        }
    }
    replaceRows(std::move(rows), lang);
}

BankLinesModel::BankLinesModel(QObject* parent)
    : LinesModel({"treas.date", "treas.concept", "treas.status", "treas.amount", "treas.balance"}, parent) {}

void BankLinesModel::setLines(const Json& lines, bool append, bool showAccount, const Json& accounts,
                              const QString& lang) {
    std::vector<Row> rows;
    if (lines.is_array()) {
        for (const Json& line : lines) {
            if (!line.is_object()) continue;
            const QString counterparty = textOf(line, "counterparty");
            const QString description = textOf(line, "description");
            QStringList detail;
            // The description is small text only beside a counterparty; without one it becomes the
            // concept itself and would otherwise appear twice.
            if (!counterparty.isEmpty() && !description.isEmpty()) detail << description;
            if (showAccount && accounts.is_array()) {
                for (const Json& account : accounts) {
                    if (textOf(account, "id") == textOf(line, "account_id")) detail << textOf(account, "name");
                }
            }
            const QString status = textOf(line, "status");
            QString code = textOf(line, "currency_code");
            if (code.isEmpty()) code = QStringLiteral("eur");
            const double amount = numberOf(line, "amount");
            const QString money = selling::formatMoney(amount, code.toStdString());
            // A line without a balance gets an empty cell, so that it isn't mistaken for a balance
            // of zero.
            const Json balance = line.value("balance", Json());
            rows.push_back({{shortDate(textOf(line, "booking_date"), lang),
                             counterparty.isEmpty() ? description : counterparty,
                             say(lang, QStringLiteral("treas.st.") + status),
                             amount > 0 ? QStringLiteral("+") + money : money,
                             balance.is_number() ? selling::formatMoney(balance.get<double>(), code.toStdString()) : QString()},
                            detail.join(QStringLiteral(" · ")), toneOfStatus(status), amount < 0});
        }
    }
    // Appending always adds, without looking for lines already present, and leaves the header
    // language as it was.
    if (append)
        appendRows(std::move(rows));
    else
        replaceRows(std::move(rows), lang);
}

}  // namespace treasury
