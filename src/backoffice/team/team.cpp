/*
 * Turns the clock's people and entries into totals and the rows of two tables, and a failed
 * request into a message. setEntries and setPeople build their rows whole and reset the table only
 * when the rows or the language changed, so repeating an answer disturbs nothing. Times pass
 * through localTime before a day or hour is taken from them, and minutes stay unrounded until
 * durationText writes them. The two refusal functions take a caught exception and give nothing for
 * one they do not know.
 */
#include "backoffice/team/team.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "i18n/i18n.h"

namespace team {

// Rounds before splitting into hours and minutes: 59.6 becomes 60 and shows as "1 h 00 min", where
// rounding the remainder would give 60 minutes. The minutes are padded to two digits, so 125 is "2
// h 05 min". Negative, infinite and NaN values count as 0.
QString durationText(double minutes) {
    const long long whole = std::isfinite(minutes) ? std::max(0LL, std::llround(minutes)) : 0;
    return QString::number(whole / 60) + QStringLiteral(" h ") + QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0')) +
           QStringLiteral(" min");
}

QString durationOrDash(double minutes) {
    // Only an exact zero is a dash: 0.3 rounds down inside durationText and shows as "0 h 00 min".
    return minutes == 0 ? QStringLiteral("—") : durationText(minutes);
}

Period period(const QString& name, const QDate& today) {
    return backoffice::periodOf(name, today, QStringLiteral("week"));
}

Today today(const Json& people) {
    Today out;
    if (!people.is_array()) return out;
    for (const Json& person : people) {
        if (!person.is_object()) continue;
        ++out.people;
        // A state other than "out" counts as working, a break included; a person without a state
        // counts as out.
        if (person.value("state", Json("out")) != Json("out")) ++out.working;
        const Json minutes = person.value("worked_minutes", Json(0));
        if (minutes.is_number()) out.minutes += minutes.get<double>();
    }
    return out;
}

// The exception is thrown again so that catch can tell its type; `error` must hold one, as
// rethrowing an empty pointer is undefined. Codes are tried before the status, so a 403 with a
// known code keeps that code's own message.
std::optional<ClockRefusal> clockRefusal(const std::exception_ptr& error, bool hasPin, const QString& lang) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        const std::string code = e.code().value_or("");
        if (code == "ALREADY_IN" || code == "NOT_IN" || code == "ON_BREAK" || code == "NOT_ON_BREAK")
            return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.") + QString::fromStdString(code)), true};
        if (code == "PIN_WRONG") {
            // The same code can arrive for a person with no PIN; `hasPin` then picks a text of its
            // own instead of the one with the number from `remaining`.
            if (!hasPin) return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.PIN_NONE")), false};
            const Json remaining = e.body().is_object() ? e.body().value("remaining", Json()) : Json();
            const QString n = remaining.is_number() ? QString::number(remaining.get<double>()) : QStringLiteral("—");
            return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.PIN_WRONG"), {{"n", n}}), false};
        }
        if (code == "PIN_LOCKED") return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.PIN_LOCKED")), false};
        if (e.status() == 403) return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.NOT_ALLOWED")), false};
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<AbsenceRefusal> absenceRefusal(const std::exception_ptr& error, bool decision) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        // The sentence is compared whole, after trimming and dropping one final full stop, so "Las
        // fechas no son válidas." finds its entry. A sentence worded otherwise falls through to
        // the status.
        QString message = QString::fromStdString(e.message()).trimmed();
        if (message.endsWith(QLatin1Char('.'))) message.chop(1);
        static const std::pair<const char*, const char*> kMessages[] = {
            {"Ya hay una ausencia en esas fechas", "team.err.absence_overlap"},
            {"Las fechas no son válidas", "team.err.absence_dates"},
            {"La fecha de fin es anterior a la de inicio", "team.err.absence_order"},
            {"Una ausencia no puede durar más de un año", "team.err.absence_long"},
            {"La ausencia ya no se puede cambiar así: vuelve a cargarla", "team.err.absence_stale"},
        };
        QString key;
        for (const auto& [text, found] : kMessages) {
            if (message == QString::fromUtf8(text)) key = QString::fromLatin1(found);
        }
        // The status decides only when no sentence matched: a known sentence on a 404 keeps its
        // own key.
        if (key.isEmpty() && e.status() == 404) key = QStringLiteral("team.err.absence_gone");
        if (key.isEmpty() && (e.status() == 401 || e.status() == 403)) key = QStringLiteral("team.err.absence_forbidden");
        if (key.isEmpty()) return std::nullopt;
        // Only a decision on an absence that has changed or gone sets this; the same refusal
        // outside a decision does not.
        const bool reload = decision && (key == QLatin1String("team.err.absence_stale") || key == QLatin1String("team.err.absence_gone"));
        return AbsenceRefusal{key, reload};
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

QString textOf(const Json& value, const char* member) {
    const Json found = value.is_object() ? value.value(member, Json()) : Json();
    return found.is_string() ? QString::fromStdString(found.get<std::string>()) : QString();
}

double minutesOf(const Json& value, const char* member) {
    const Json found = value.is_object() ? value.value(member, Json()) : Json();
    return found.is_number() ? found.get<double>() : 0;
}

// The day can change with the zone: 23:30 UTC on 10 March is 00:30 on 11 March one hour east. Text
// that does not parse stays invalid, which the callers test before using it.
QDateTime localTime(const QString& iso) {
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toLocalTime();
}

}  // namespace

// `out`, `minutes` and `days` run in parallel: the same index is the same person in all three, so
// they must grow together. People keep the order in which they first appear, with the name from
// their first entry.
std::vector<PersonHours> personHours(const Json& entries) {
    std::vector<PersonHours> out;
    std::vector<double> minutes;
    std::vector<QSet<QDate>> days;
    if (!entries.is_array()) return out;
    for (const Json& entry : entries) {
        const QString id = textOf(entry, "member_id");
        auto found = std::find_if(out.begin(), out.end(), [&](const PersonHours& p) { return p.memberId == id; });
        if (found == out.end()) {
            out.push_back({id, textOf(entry, "name"), QString(), 0});
            minutes.push_back(0);
            days.emplace_back();
            // push_back may have moved the vector's storage, so the iterator is taken anew before
            // its index is computed.
            found = out.end() - 1;
        }
        const auto i = static_cast<std::size_t>(found - out.begin());
        // Raw minutes are summed and rounded once at the end: three entries of 20.4 give 61.2 and
        // "1 h 01 min", not 60 minutes.
        minutes[i] += minutesOf(entry, "worked_minutes");
        const QDateTime in = localTime(textOf(entry, "clock_in_at"));
        // Days are a set, so two entries on one date count once; an entry that runs past midnight
        // counts for the day it began.
        if (in.isValid()) days[i].insert(in.date());
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].worked = durationText(minutes[i]);
        out[i].days = days[i].size();
    }
    return out;
}

EntriesModel::EntriesModel(QObject* parent) : QAbstractTableModel(parent) {}

void EntriesModel::setEntries(const Json& entries, const QString& lang) {
    std::vector<Row> rows;
    const QLocale locale = i18n::localeOf(lang);
    if (entries.is_array()) {
        for (const Json& entry : entries) {
            if (!entry.is_object()) continue;
            Row row;
            const QDateTime in = localTime(textOf(entry, "clock_in_at"));
            const QDateTime out = localTime(textOf(entry, "clock_out_at"));
            row.cells[Day] = in.isValid() ? locale.toString(in.date(), QStringLiteral("ddd d MMM")) : QString();
            row.cells[Person] = textOf(entry, "name");
            row.cells[In] = in.isValid() ? locale.toString(in.time(), QStringLiteral("HH:mm")) : QString();
            if (textOf(entry, "source") == QLatin1String("manual")) row.detail = i18n::translate(lang, QStringLiteral("team.manual"));
            // Without a valid clock-out the cell says why: `missing_out` gives its own text in the
            // warning tone, otherwise the entry is still open. A closed entry leaves the tone
            // empty.
            if (out.isValid()) {
                row.cells[Out] = locale.toString(out.time(), QStringLiteral("HH:mm"));
            } else {
                const bool missing = entry.value("missing_out", false) == true;
                row.cells[Out] = i18n::translate(lang, missing ? QStringLiteral("team.missing_out") : QStringLiteral("team.open"));
                row.tone = missing ? QStringLiteral("warning") : QStringLiteral("ok");
            }
            row.cells[Breaks] = durationOrDash(minutesOf(entry, "break_minutes"));
            row.cells[Worked] = durationText(minutesOf(entry, "worked_minutes"));
            rows.push_back(row);
        }
    }
    // The language is compared too: the titles depend on it even when there are no rows.
    if (rows == m_rows && lang == m_lang) return;
    beginResetModel();
    m_rows = std::move(rows);
    m_lang = lang;
    endResetModel();
}

int EntriesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EntriesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return row.cells[index.column()];
    if (role == DetailRole && index.column() == In) return row.detail;
    if (role == ToneRole && index.column() == Out) return row.tone;
    return {};
}

QVariant EntriesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
    // Read by section number, so the keys must stand in the order of the columns.
    static const char* kKeys[] = {"team.day", "team.person", "team.in", "team.out_at", "team.breaks", "team.worked"};
    return i18n::translate(m_lang, QString::fromLatin1(kKeys[section]));
}

// Gives the moves open from a state: on a break one can only end it, not leave. An unknown state
// is treated as out and offers "in".
QStringList clockActions(const QString& state) {
    if (state == QLatin1String("in")) return {QStringLiteral("break_start"), QStringLiteral("out")};
    if (state == QLatin1String("break")) return {QStringLiteral("break_end")};
    return {QStringLiteral("in")};
}

PeopleModel::PeopleModel(QObject* parent) : QAbstractTableModel(parent) {}

void PeopleModel::setPeople(const Json& people, const QString& lang) {
    std::vector<Row> rows;
    const QLocale locale = i18n::localeOf(lang);
    if (people.is_array()) {
        for (const Json& person : people) {
            if (!person.is_object()) continue;
            Row row;
            row.memberId = textOf(person, "member_id");
            row.cells[Person] = textOf(person, "name");
            const QString state = textOf(person, "state").isEmpty() ? QStringLiteral("out") : textOf(person, "state");
            const QDateTime since = localTime(textOf(person, "since"));
            const QString time = since.isValid() ? locale.toString(since.time(), QStringLiteral("HH:mm")) : QStringLiteral("—");
            if (state == QLatin1String("in")) {
                row.cells[State] = i18n::translate(lang, QStringLiteral("team.in_since"), {{"time", time}});
                row.tone = QStringLiteral("ok");
            } else if (state == QLatin1String("break")) {
                row.cells[State] = i18n::translate(lang, QStringLiteral("team.break_since"), {{"time", time}});
                row.tone = QStringLiteral("warning");
            } else {
                row.cells[State] = i18n::translate(lang, QStringLiteral("team.out"));
                row.tone = QStringLiteral("grey");
            }
            row.cells[Today] = durationOrDash(minutesOf(person, "worked_minutes"));
            row.hasPin = person.value("has_pin", false) == true;
            // Buttons are offered only to a person with a PIN; otherwise the Clock cell has a text
            // in their place and the actions stay empty.
            if (row.hasPin) {
                row.actions = clockActions(state);
            } else {
                row.cells[Clock] = i18n::translate(lang, QStringLiteral("team.no_pin"));
            }
            rows.push_back(row);
        }
    }
    if (rows == m_rows && lang == m_lang) return;
    beginResetModel();
    m_rows = std::move(rows);
    m_lang = lang;
    endResetModel();
}

// Row numbers outside the table give an empty id, so -1 from rowOf can be passed on.
QString PeopleModel::memberId(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].memberId : QString();
}

QString PeopleModel::name(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].cells[Person] : QString();
}

bool PeopleModel::hasPin(int row) const {
    return row >= 0 && row < rowCount() && m_rows[static_cast<std::size_t>(row)].hasPin;
}

int PeopleModel::rowOf(const QString& memberId) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].memberId == memberId) return static_cast<int>(i);
    return -1;
}

int PeopleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PeopleModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PeopleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return row.cells[index.column()];
    // Tone is answered for State and actions for Clock; other columns give nothing for these
    // roles.
    if (role == ToneRole && index.column() == State) return row.tone;
    if (role == ActionsRole && index.column() == Clock) return row.actions;
    return {};
}

QVariant PeopleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
    static const char* kKeys[] = {"team.person", "team.state", "team.today", "team.clock"};
    return i18n::translate(m_lang, QString::fromLatin1(kKeys[section]));
}

}  // namespace team
