/*
 * Turns the server's absences answer into what the team view shows, and the filled form into the
 * request it sends. Each model's setAnswer takes its list with listOf, builds one Row per item it
 * keeps and hands the whole set to replace. That resets the table only when the rows or the
 * language differ from those held. Cells hold finished texts in the language given, while titles
 * are kept as message keys and translated when asked for.
 */
#include "backoffice/team/absences.h"

#include <QDateTime>
#include <cmath>

#include "backoffice/fields.h"
#include "i18n/i18n.h"

namespace team {

using backoffice::numberOf;
using backoffice::textOf;

std::vector<int> yearChoices(const QDate& today) {
    return {today.year(), today.year() + 1, today.year() - 1};
}

// The year is compared as a number, so 2025.0 in the answer matches 2025, while a text "2025" or
// an answer without a year does not.
bool answerIsFor(const Json& answer, int year) {
    if (!answer.is_object()) return false;
    const auto found = answer.find("year");
    return found != answer.end() && found->is_number() && found->get<double>() == year;
}

Json myBalance(const Json& answer) {
    const QString me = textOf(answer, "me");
    // An empty `me` stops here; in the loop it would match a balance whose id also reads as empty.
    if (me.isEmpty() || !answer.is_object()) return nullptr;
    const Json balances = answer.value("saldos", Json::array());
    if (!balances.is_array()) return nullptr;
    for (const Json& balance : balances)
        if (textOf(balance, "member_id") == me) return balance;
    return nullptr;
}

// The first kind is the one AbsenceForm starts with, and each kind ends a `team.kind.` message key
// in kindText, so a new one needs a text there.
const QStringList& absenceKinds() {
    static const QStringList kKinds = {"vacaciones", "enfermedad", "asuntos_propios", "permiso", "otra"};
    return kKinds;
}

QString dayAndMonth(const QString& isoDate, const QString& lang) {
    // Only the first ten characters are read, so "2025-03-10T08:00:00Z" gives the same day as
    // "2025-03-10"; text that is no date is returned as it came.
    const QDate day = QDate::fromString(isoDate.left(10), Qt::ISODate);
    if (!day.isValid()) return isoDate;
    QString shown = i18n::localeOf(lang).toString(day, QStringLiteral("d MMM"));
    // The direction marks some formats carry would turn a range around.
    shown.remove(QChar(0x200F)).remove(QChar(0x200E)).remove(QChar(0x061C));
    return shown;
}

QString absenceDates(const Json& absence, const QString& lang) {
    // Both ends are formatted alike, without a year; a single day shows twice, as "10 mar – 10
    // mar".
    return dayAndMonth(textOf(absence, "desde"), lang) + QStringLiteral(" – ") + dayAndMonth(textOf(absence, "hasta"), lang);
}

bool canSend(const AbsenceForm& form) {
    // An absence of one day passes, since the start may equal the end. Validity is asked first
    // because comparing an unset date says nothing about order.
    return form.from.isValid() && form.to.isValid() && form.from <= form.to;
}

// Call it once canSend holds: an invalid date would go out as an empty text.
Json requestBody(const AbsenceForm& form) {
    const QString note = form.nota.trimmed();
    const bool mine = form.memberId.isEmpty() || form.memberId == form.me;
    return Json{{"member_id", mine ? Json(nullptr) : Json(form.memberId.toStdString())},
                {"tipo", form.tipo.toStdString()},
                {"desde", form.from.toString(Qt::ISODate).toStdString()},
                {"hasta", form.to.toString(Qt::ISODate).toStdString()},
                {"nota", note.isEmpty() ? Json(nullptr) : Json(note.toStdString())}};
}

namespace {

// A count of days as the server gives it: whole days without decimals.
QString daysText(double days) {
    // 3.0 equals its floor and shows as "3"; 2.5 does not and shows as "2.5".
    return std::floor(days) == days ? QString::number(static_cast<long long>(days)) : QString::number(days);
}

QString kindText(const Json& absence, const QString& lang) {
    return i18n::translate(lang, QStringLiteral("team.kind.") + textOf(absence, "tipo"));
}

QString nDays(const Json& absence, const QString& lang) {
    return i18n::translate(lang, QStringLiteral("team.n_days"), {{"n", daysText(numberOf(absence, "dias"))}});
}

// A status outside the three named falls to grey, the empty one included.
QString statusTone(const QString& status) {
    if (status == QLatin1String("approved")) return QStringLiteral("ok");
    if (status == QLatin1String("pending")) return QStringLiteral("warning");
    if (status == QLatin1String("rejected")) return QStringLiteral("error");
    return QStringLiteral("grey");
}

// Gives an array whatever the answer holds, so the callers' loops run zero times on a missing or
// malformed list. The range-for keeps the returned copy alive while its items are read.
Json listOf(const Json& answer, const char* member) {
    if (!answer.is_object()) return Json::array();
    const Json list = answer.value(member, Json::array());
    return list.is_array() ? list : Json::array();
}

}  // namespace

QString AbsenceTable::idAt(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].id : QString();
}

int AbsenceTable::rowOf(const QString& id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return static_cast<int>(i);
    return -1;
}

int AbsenceTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AbsenceTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant AbsenceTable::data(const QModelIndex& index, int role) const {
    // A valid index has no negative row or column, so upper bounds are enough. The lookup needs
    // m_columns cells in each row, which setAnswer ensures by sizing rows with the ColumnCount its
    // constructor passed.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns) return {};
    const Cell& cell = m_rows[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole: return cell.text;
        case DetailRole: return cell.detail;
        case SecondLineRole: return cell.second;
        case ToneRole: return cell.tone;
        case ActionsRole: return cell.actions;
        case LabelsRole: return cell.actions.isEmpty() ? QVariant() : QVariant(cell.labels);
        case MainRole: return cell.main;
        default: return {};
    }
}

QVariant AbsenceTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // A model built without header keys fails the size test for each section and so has no titles.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size()) return {};
    return i18n::translate(m_lang, m_headers[section]);
}

AbsenceTable::AbsenceTable(int columns, QStringList headerKeys, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headerKeys)), m_columns(columns) {}

void AbsenceTable::replace(std::vector<Row> rows, const QString& lang) {
    // A new language changes the headers even when the rows stay.
    if (rows == m_rows && lang == m_lang) return;
    beginResetModel();
    m_rows = std::move(rows);
    m_lang = lang;
    endResetModel();
}

PendingModel::PendingModel(QObject* parent) : AbsenceTable(ColumnCount, {}, parent) {}

// The keys follow the order of Column, because headerData picks them by section number.
BalancesModel::BalancesModel(QObject* parent)
    : AbsenceTable(ColumnCount, {"team.person", "team.per_year", "team.used", "team.waiting", "team.left_col"}, parent) {}

AbsencesModel::AbsencesModel(QObject* parent) : AbsenceTable(ColumnCount, {}, parent) {}

void PendingModel::setAnswer(const Json& answer, const QString& lang) {
    std::vector<Row> rows;
    for (const Json& absence : listOf(answer, "ausencias")) {
        if (textOf(absence, "status") != QLatin1String("pending")) continue;
        Row row{textOf(absence, "id"), std::vector<Cell>(ColumnCount)};
        row.cells[Person].text = textOf(absence, "name");
        row.cells[Person].detail = kindText(absence, lang);
        row.cells[Person].second = absenceDates(absence, lang) + QStringLiteral(" · ") + nDays(absence, lang);
        Cell& decide = row.cells[Decide];
        // Labels match actions by position, and `main` is an index into the same lists: 0 makes
        // "aprobar" the filled button.
        decide.actions = {QStringLiteral("aprobar"), QStringLiteral("rechazar")};
        decide.labels = {i18n::translate(lang, QStringLiteral("team.approve")), i18n::translate(lang, QStringLiteral("team.reject"))};
        decide.main = 0;
        rows.push_back(std::move(row));
    }
    replace(std::move(rows), lang);
}

void BalancesModel::setAnswer(const Json& answer, const QString& lang) {
    std::vector<Row> rows;
    for (const Json& balance : listOf(answer, "saldos")) {
        if (!balance.is_object()) continue;
        // The row's id is the person here, so idAt gives a member id and not an absence's.
        Row row{textOf(balance, "member_id"), std::vector<Cell>(ColumnCount)};
        row.cells[Person].text = textOf(balance, "name");
        row.cells[PerYear].text = daysText(numberOf(balance, "dias_anuales"));
        row.cells[Used].text = daysText(numberOf(balance, "usados"));
        row.cells[Waiting].text = daysText(numberOf(balance, "pendientes"));
        row.cells[Left].text = daysText(numberOf(balance, "quedan"));
        rows.push_back(std::move(row));
    }
    replace(std::move(rows), lang);
}

void AbsencesModel::setAnswer(const Json& answer, const QString& lang) {
    std::vector<Row> rows;
    const QString me = textOf(answer, "me");
    const bool everyone = answer.is_object() && answer.value("can_manage", false) == true;
    for (const Json& absence : listOf(answer, "ausencias")) {
        if (!absence.is_object()) continue;
        Row row{textOf(absence, "id"), std::vector<Cell>(ColumnCount)};
        const QString status = textOf(absence, "status");
        row.cells[Kind].text = kindText(absence, lang);
        row.cells[Kind].detail = textOf(absence, "nota").trimmed();
        // A manager sees everyone's absences: whose it is comes first.
        const QString days = absenceDates(absence, lang) + QStringLiteral(" · ") + nDays(absence, lang);
        row.cells[Kind].second = everyone ? textOf(absence, "name") + QStringLiteral(" · ") + days : days;
        row.cells[Status].text = i18n::translate(lang, QStringLiteral("team.status.") + status);
        row.cells[Status].tone = statusTone(status);
        // Only one's own request, while it waits, can be taken back here.
        if (status == QLatin1String("pending") && !me.isEmpty() && textOf(absence, "member_id") == me) {
            // `main` stays -1, so this button is not the filled one. In other rows the cell stays
            // empty, and data gives no labels for it.
            row.cells[Cancel].actions = {QStringLiteral("cancelar")};
            row.cells[Cancel].labels = {i18n::translate(lang, QStringLiteral("team.cancel_request"))};
        }
        rows.push_back(std::move(row));
    }
    replace(std::move(rows), lang);
}

}  // namespace team
