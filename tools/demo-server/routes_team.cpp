// The store's team at the till: who is clocked in, on a break or out,
// clocking with the person's own PIN, the time entries of a period and the
// year's absences with their requests and decisions. The records are made
// the first time a store's team is asked for, from the day's date: entries
// over the last weeks (one without its clock-out, one entered by hand), one
// person in and one on a break, and absences in every state this year and a
// holiday last year.

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

#include "app.h"
#include "clock.h"
#include "db.h"
#include "routes.h"
#include "security.h"

namespace demo {

namespace {

constexpr int kPinAttempts = 5;
constexpr std::int64_t kPinLockMs = 15 * 60 * 1000;

// An unknown or misspelt level ranks 0, the same as "none", so bad data gives no access. The
// handlers compare these numbers with >=, so a new level must keep the order.
int rankOf(const std::string& level) {
    if (level == "manage") return 3;
    if (level == "edit") return 2;
    if (level == "view") return 1;
    return 0;
}

// One row of members as read at that moment. peopleOf fills it by position in a braced list, so
// reordering the fields means changing that list too.
struct Person {
    std::string id, name;
    bool owner = false, hasPin = false;
    Json levels;
    // An owner ranks 3 in every area, whatever the levels column holds. An area missing from the
    // JSON counts as "none" and gives 0.
    int level(const std::string& area) const { return owner ? 3 : rankOf(levels.value(area, std::string("none"))); }
};

// The order by id matters: ensureTeam takes each person's position in this list to decide their
// state, hours and absences.
std::vector<Person> peopleOf(Db& db, const std::string& seller) {
    auto stmt = db.prepare("SELECT id, name, is_owner, levels, pin_hash FROM members WHERE seller_id = ? ORDER BY id");
    stmt.bind(seller);
    std::vector<Person> out;
    while (stmt.step()) out.push_back({stmt.text(0), stmt.text(1), stmt.i64(2) != 0, !stmt.isNull(4), Json::parse(stmt.text(3))});
    return out;
}

// Looks only among the store's own people, so an id from another store is refused just like one
// that does not exist. Some callers want only this check and ignore the returned person.
Person personOf(Db& db, const std::string& seller, const std::string& id) {
    for (Person& p : peopleOf(db, seller))
        if (p.id == id) return p;
    throw HttpError(403, "Esa persona no es de esta tienda", "FORBIDDEN");
}

// Converting to UTC gives every entry the same text form, ending in Z. That lets SQL compare and
// sort clock_in_at as plain text.
std::string iso(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODate).toStdString();
}

// Must run before any statement that names a team_ table, since the tables may not exist yet.
// Calling it again is cheap: once the store has a clock row it returns without changing anything.
void ensureTeam(Db& db, const std::string& seller) {
    // In entries and absences the json column holds the whole record as it is sent to the client.
    // The columns beside it repeat only what the queries filter or sort on.
    db.exec("CREATE TABLE IF NOT EXISTS team_clock(member_id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, state TEXT NOT NULL,"
            " since TEXT NOT NULL, worked INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS team_entries(id INTEGER PRIMARY KEY, seller_id TEXT NOT NULL, member_id TEXT NOT NULL,"
            " clock_in_at TEXT NOT NULL, json TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS team_absences(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, member_id TEXT NOT NULL,"
            " year INTEGER NOT NULL, json TEXT NOT NULL);");
    // A single clock row marks the store as filled. A member added later therefore gets no records
    // from here, and the readers of team_clock have to cope with a missing row.
    auto seeded = db.prepare("SELECT 1 FROM team_clock WHERE seller_id = ? LIMIT 1");
    seeded.bind(seller);
    if (seeded.step()) return;
    const QDate today = QDate::currentDate();
    const std::vector<Person> people = peopleOf(db, seller);
    int n = 0;
    for (const Person& p : people) {
        const int i = n++;
        // Someone without a PIN is always out, because checkClockPin would never have let them in.
        // Otherwise the second person (i = 1) is in and the third (i = 2) is on a break.
        const char* state = !p.hasPin ? "out" : i == 1 ? "in" : i == 2 ? "break" : "out";
        // The person on a break has been so since 11:30 and the others have had their state since
        // 9:00, in local time until iso turns it into UTC.
        const QDateTime since(today, QTime(i == 2 ? 11 : 9, i == 2 ? 30 : 0));
        auto c = db.prepare("INSERT INTO team_clock(member_id, seller_id, state, since, worked) VALUES(?,?,?,?,?)");
        // Minutes worked so far today: 0 for anyone out, 95 + 20 = 115 for person 1 and 95 + 40 =
        // 135 for person 2.
        c.bind(p.id).bind(seller).bind(state).bind(iso(since)).bind(std::string(state) == "out" ? 0 : 95 + 20 * i).run();
        // Five weeks of shifts on weekdays; the person's third shift was entered by hand,
        // the last one before today has no clock-out.
        int shifts = 0;
        for (int back = 35; back >= 1; --back) {
            const QDate day = today.addDays(-back);
            // Skips weekends and every fourth day. Adding i shifts the free days from person to
            // person: with i = 0 they are 4, 8, 12 days back, with i = 1 they are 3, 7, 11.
            if (day.dayOfWeek() > 5 || (back + i) % 4 == 0) continue;
            const QDateTime in(day, QTime(8 + i % 3, 0));
            // Yesterday's shift, if there was one, stays open. So does a shift whose count is 6,
            // 13, 20 and so on when it falls in the last three days.
            const bool missing = back == 1 || (back <= 3 && shifts % 7 == 6);
            const int breaks = shifts % 3 == 0 ? 30 : 0;
            // Each person's shifts have a length of their own, so that no two
            // people show the same hours.
            const int worked = missing ? 0 : 6 * 60 + ((shifts + i) % 5) * 13 + (i % 4) * 9 - breaks;
            // The clock-out is the clock-in plus work and breaks, so the three figures agree. The
            // first shift of person 1 starts at 9:00 with 360 + 13 + 9 - 30 = 352 minutes worked
            // and a 30 minute break, and ends 382 minutes later at 15:22. An open shift has an
            // empty clock-out and 0 worked minutes.
            Json entry{{"member_id", p.id}, {"name", p.name}, {"clock_in_at", iso(in)},
                       {"clock_out_at", missing ? Json("") : Json(iso(in.addSecs((worked + breaks) * 60)))},
                       {"missing_out", missing}, {"source", shifts == 2 ? "manual" : "pos"},
                       {"break_minutes", breaks}, {"worked_minutes", worked}};
            auto e = db.prepare("INSERT INTO team_entries(seller_id, member_id, clock_in_at, json) VALUES(?,?,?,?)");
            // The clock-in is stored in a column as well as inside the JSON, because the period
            // query filters and sorts on the column.
            e.bind(seller).bind(p.id).bind(iso(in)).bind(entry.dump()).run();
            ++shifts;
        }
        // Absences this year, one state per person in turn; a holiday last year below.
        static const char* kStates[] = {"approved", "pending", "rejected", "cancelled"};
        static const char* kKinds[] = {"vacaciones", "asuntos_propios", "enfermedad", "permiso"};
        for (int k = 0; k < 2; ++k) {
            // One index picks both the state and the kind, so here "vacaciones" goes with
            // "approved" and "asuntos_propios" with "pending". Person 3 gets index 3 and then
            // wraps round to 0.
            const int which = (i + k) % 4;
            // The first absence falls in March or April and the second in May or June, so a
            // person's two never overlap. Both ends count: from the 10th to the 12th is three
            // days, which matches "dias" = 3 + k.
            const QDate from(today.year(), 3 + 2 * k + i % 2, 10 + i), to = from.addDays(2 + k);
            const std::string id = "abs_" + p.id + "_" + std::to_string(k);
            Json a{{"id", id}, {"member_id", p.id}, {"name", p.name}, {"tipo", kKinds[which]},
                   {"desde", from.toString(Qt::ISODate).toStdString()}, {"hasta", to.toString(Qt::ISODate).toStdString()},
                   {"dias", 3 + k}, {"nota", k == 0 ? "" : "Boda de un familiar"}, {"status", kStates[which]}};
            auto s = db.prepare("INSERT INTO team_absences(id, seller_id, member_id, year, json) VALUES(?,?,?,?,?)");
            s.bind(id).bind(seller).bind(p.id).bind(today.year()).bind(a.dump()).run();
        }
        // Seven days in a row always contain five weekdays, hence "dias" is 5 whatever day the
        // holiday starts on. It is stored under last year, so asking for that year has something
        // to show.
        const QDate from(today.year() - 1, 7, 1 + 2 * i), to = from.addDays(6);
        Json last{{"id", "abs_" + p.id + "_last"}, {"member_id", p.id}, {"name", p.name}, {"tipo", "vacaciones"},
                  {"desde", from.toString(Qt::ISODate).toStdString()}, {"hasta", to.toString(Qt::ISODate).toStdString()},
                  {"dias", 5}, {"nota", ""}, {"status", "approved"}};
        auto s = db.prepare("INSERT INTO team_absences(id, seller_id, member_id, year, json) VALUES(?,?,?,?,?)");
        s.bind(last["id"].get<std::string>()).bind(seller).bind(p.id).bind(today.year() - 1).bind(last.dump()).run();
    }
}

// Checks the PIN of the person clocking, counting wrong attempts as the
// sign-in does: the fifth in a row locks the PIN for a quarter of an hour.
void checkClockPin(Db& db, const std::string& seller, const std::string& memberId, const std::string& pin) {
    // The counters read here are the ones kept on the member's own row, so they carry over from
    // one request to the next.
    auto stmt = db.prepare("SELECT pin_salt, pin_hash, pin_iterations, pin_failures, pin_locked_until FROM members "
                           "WHERE id = ? AND seller_id = ?");
    stmt.bind(memberId).bind(seller);
    if (!stmt.step()) throw HttpError(403, "Esa persona no es de esta tienda", "FORBIDDEN");
    // A person without a PIN is refused before any counting, so this answer has no "remaining" and
    // leaves the failures as they were.
    if (stmt.isNull(1)) throw HttpError(403, "Esta persona no tiene PIN", "PIN_WRONG");
    const HashedSecret stored{stmt.text(0), stmt.text(1), static_cast<int>(stmt.i64(2))};
    const std::int64_t failures = stmt.i64(3);
    const auto locked = stmt.optI64(4);
    // Everything needed from the row has been copied by now. Resetting ends the read before the
    // updates below write to the same table.
    stmt.reset();
    const std::int64_t now = nowMs();
    // The lock is tested before the PIN, so even the right PIN is refused while it lasts, and
    // attempts made meanwhile neither count nor lengthen it.
    if (locked && *locked > now) throw HttpError(403, "PIN bloqueado", "PIN_LOCKED");
    if (verifySecret(pin, stored)) {
        // Success clears the count, so only wrong attempts in a row add up. It also removes a lock
        // time that has already passed.
        auto reset = db.prepare("UPDATE members SET pin_failures = 0, pin_locked_until = NULL WHERE id = ?");
        reset.bind(memberId).run();
        return;
    }
    // The stored count does not include this attempt: with 4 stored, this is the fifth and it
    // locks. The count goes back to 0 at the same time, so five new attempts are available once
    // the lock ends.
    if (failures + 1 >= kPinAttempts) {
        auto lock = db.prepare("UPDATE members SET pin_failures = 0, pin_locked_until = ? WHERE id = ?");
        lock.bind(now + kPinLockMs).bind(memberId).run();
        throw HttpError(403, "PIN bloqueado", "PIN_LOCKED");
    }
    auto count = db.prepare("UPDATE members SET pin_failures = ? WHERE id = ?");
    count.bind(failures + 1).bind(memberId).run();
    // With no earlier failures this sends 5 - 0 - 1 = 4. The smallest value sent is 1, because the
    // attempt that would leave 0 has already been answered as a lock.
    throw HttpError(403, "PIN incorrecto", "PIN_WRONG", {{"remaining", kPinAttempts - failures - 1}});
}

// Filtering by seller as well as id makes another store's absence answer 404, like one that was
// never made.
Json absenceOf(Db& db, const std::string& seller, const std::string& id) {
    auto stmt = db.prepare("SELECT json FROM team_absences WHERE id = ? AND seller_id = ?");
    stmt.bind(id).bind(seller);
    if (!stmt.step()) throw HttpError(404, "Esa ausencia no existe", "NOT_FOUND");
    return Json::parse(stmt.text(0));
}

// Serves both a new request and a decision on an old one. For an id that exists only the json is
// replaced, so the member_id and year columns keep their first values; a change of person or start
// year would not reach them.
void storeAbsence(Db& db, const std::string& seller, const Json& a) {
    auto stmt = db.prepare("INSERT INTO team_absences(id, seller_id, member_id, year, json) VALUES(?,?,?,?,?) "
                           "ON CONFLICT(id) DO UPDATE SET json = excluded.json");
    // The year is the first four characters of the start date, so an absence from December into
    // January is listed under the year it begins.
    stmt.bind(a["id"].get<std::string>()).bind(seller).bind(a["member_id"].get<std::string>())
        .bind(std::atoi(a["desde"].get<std::string>().substr(0, 4).c_str())).bind(a.dump()).run();
}

}  // namespace

// The tables are shared, so this removes the records of all stores. The next team request of each
// store makes them again through ensureTeam, counted from that day.
void dropTeamTables(Db& db) {
    db.clearCache();
    db.exec("DROP TABLE IF EXISTS team_clock; DROP TABLE IF EXISTS team_entries; DROP TABLE IF EXISTS team_absences;");
}

// The handlers keep a reference to app, so it must outlive the router. Each one resolves the
// caller to a member first and calls ensureTeam before it reads or writes team records.
void addTeamRoutes(Router& router, App& app) {
    router.add("GET", "/vendor/pos/fichar", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Person me = personOf(app.db(), caller.seller_id, caller.member());
        // View level in either area is enough: the till needs the list to clock people, and the
        // team's section shows it too.
        if (me.level("tpv") < 1 && me.level("equipo") < 1) throw HttpError(403, "No tienes permiso para esto", "FORBIDDEN");
        ensureTeam(app.db(), caller.seller_id);
        Json people = Json::array();
        for (const Person& p : peopleOf(app.db(), caller.seller_id)) {
            auto s = app.db().prepare("SELECT state, since, worked FROM team_clock WHERE member_id = ?");
            s.bind(p.id);
            // Someone who joined after the store's records were made has no clock row and is left
            // out of the list.
            if (!s.step()) continue;
            people.push_back({{"member_id", p.id}, {"name", p.name}, {"state", s.text(0)}, {"since", s.text(1)},
                              {"worked_minutes", s.i64(2)}, {"has_pin", p.hasPin}});
        }
        return Reply{200, Json{{"people", people}}, {}};
    });

    // A person goes from out to in, between in and break as often as needed, and back to out. Each
    // action is checked against the stored state, so a repeated request gets a 409 instead of
    // changing the record twice.
    router.add("POST", "/vendor/pos/fichar", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Json body = req.json();
        const std::string memberId = body.value("member_id", std::string());
        const std::string action = body.value("action", std::string());
        const Person me = personOf(app.db(), caller.seller_id, caller.member());
        // Clocking someone else needs the till at "edit"; anyone may clock themselves.
        if (memberId != me.id && me.level("tpv") < 2) throw HttpError(403, "No tienes permiso para fichar a otros", "FORBIDDEN");
        ensureTeam(app.db(), caller.seller_id);
        // Called only for its refusal: it throws if the person to be clocked is not of this store.
        personOf(app.db(), caller.seller_id, memberId);
        // The PIN is that of the person being clocked, not of the caller, even when a manager does
        // it. It is checked before the action, so a wrong PIN counts as a failure even if the
        // action would have been refused.
        checkClockPin(app.db(), caller.seller_id, memberId, body.value("pin", std::string()));
        auto s = app.db().prepare("SELECT state FROM team_clock WHERE member_id = ?");
        s.bind(memberId);
        // A person without a clock row is taken to be out.
        const std::string state = s.step() ? s.text(0) : "out";
        s.reset();
        std::string next;
        if (action == "in") {
            // Someone on a break is refused here too; they come back with "break_end".
            if (state != "out") throw HttpError(409, "Ya ha fichado la entrada", "ALREADY_IN");
            next = "in";
        } else if (action == "out" || action == "break_start") {
            // Clocking out straight from a break is allowed and ends both at once. Only starting a
            // second break is refused below.
            if (state == "out") throw HttpError(409, "No ha fichado la entrada", "NOT_IN");
            if (action == "break_start" && state == "break") throw HttpError(409, "Ya está en pausa", "ON_BREAK");
            next = action == "out" ? "out" : "break";
        } else if (action == "break_end") {
            if (state != "break") throw HttpError(409, "No está en pausa", "NOT_ON_BREAK");
            next = "in";
        } else {
            throw HttpError(400, "Acción no válida");
        }
        auto u = app.db().prepare("UPDATE team_clock SET state = ?, since = ? WHERE member_id = ?");
        u.bind(next).bind(isoUtc(nowMs())).bind(memberId).run();
        return Reply{200, Json{{"ok", true}, {"state", next}}, {}};
    });

    router.add("GET", "/vendor/pos/fichajes", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Person me = personOf(app.db(), caller.seller_id, caller.member());
        ensureTeam(app.db(), caller.seller_id);
        // View level is enough to see everyone's entries, whereas the absences ask for edit.
        const bool manage = me.level("equipo") >= 1;
        // Without a date the limits are texts that sort below and above any real date, so one
        // query serves open and closed periods.
        const std::string from = req.queryValue("from").value_or("0000-00-00");
        // The suffix makes the last day count in full: "2027-01-05T08:00:00Z" sorts before
        // "2027-01-05T99", but after the bare "2027-01-05". The stored times are UTC, so the days
        // are UTC days.
        const std::string to = req.queryValue("to").value_or("9999-99-99") + "T99";
        auto s = app.db().prepare("SELECT member_id, json FROM team_entries WHERE seller_id = ? AND clock_in_at >= ? "
                                  "AND clock_in_at <= ? ORDER BY clock_in_at DESC");
        s.bind(caller.seller_id).bind(from).bind(to);
        Json entries = Json::array();
        int id = 0;
        while (s.step()) {
            if (!manage && s.text(0) != me.id) continue;
            Json e = Json::parse(s.text(1));
            // The id is only the position in this answer, counted after the filter. The same entry
            // can get another id with other dates or another caller, so it must not be used as a
            // key.
            e["id"] = "te_" + std::to_string(++id);
            entries.push_back(std::move(e));
        }
        // The query runs newest first, so cutting at 200 drops the oldest entries. The flag has to
        // be worked out before the cut.
        const bool more = entries.size() > 200;
        if (more) entries.erase(entries.begin() + 200, entries.end());
        return Reply{200, Json{{"entries", entries}, {"can_manage", manage}, {"more", more}}, {}};
    });

    router.add("GET", "/vendor/pos/ausencias", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Person me = personOf(app.db(), caller.seller_id, caller.member());
        ensureTeam(app.db(), caller.seller_id);
        const bool manage = me.level("equipo") >= 2;
        // Text that is not a number becomes year 0, which matches no records and gives an empty
        // list rather than an error.
        const int year = std::atoi(req.queryValue("year").value_or(std::to_string(QDate::currentDate().year())).c_str());
        auto s = app.db().prepare("SELECT member_id, json FROM team_absences WHERE seller_id = ? AND year = ? ORDER BY id");
        s.bind(caller.seller_id).bind(year);
        Json absences = Json::array();
        std::map<std::string, std::pair<double, double>> used;  // approved, pending holiday days
        while (s.step()) {
            const Json a = Json::parse(s.text(1));
            // The days are added up for everyone, before the filter on who may see what; the
            // balances below apply that same filter again.
            if (a["tipo"] == "vacaciones") {
                if (a["status"] == "approved") used[s.text(0)].first += a["dias"].get<double>();
                if (a["status"] == "pending") used[s.text(0)].second += a["dias"].get<double>();
            }
            if (manage || s.text(0) == me.id) absences.push_back(a);
        }
        Json balances = Json::array();
        for (const Person& p : peopleOf(app.db(), caller.seller_id)) {
            if (!manage && p.id != me.id) continue;
            // Someone with no holidays gets a pair of zeros here. Pending days are reported but
            // not taken off: 3 approved days leave 22 - 3 = 19, however many are waiting.
            const auto [taken, waiting] = used[p.id];
            balances.push_back({{"member_id", p.id}, {"name", p.name}, {"dias_anuales", 22}, {"usados", taken},
                                {"pendientes", waiting}, {"quedan", 22 - taken}});
        }
        return Reply{200, Json{{"year", year}, {"me", me.id}, {"can_manage", manage}, {"ausencias", absences}, {"saldos", balances}}, {}};
    });

    router.add("POST", "/vendor/pos/ausencias", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Person me = personOf(app.db(), caller.seller_id, caller.member());
        ensureTeam(app.db(), caller.seller_id);
        const Json body = req.json();
        const bool manage = me.level("equipo") >= 2;
        // A member_id that is missing, null or not a string means the caller asks for themselves.
        const std::string memberId = body.value("member_id", Json()).is_string() ? body["member_id"].get<std::string>() : me.id;
        if (memberId != me.id && !manage) throw HttpError(403, "No tienes permiso", "FORBIDDEN");
        const Person who = personOf(app.db(), caller.seller_id, memberId);
        const QDate from = QDate::fromString(QString::fromStdString(body.value("desde", std::string())), Qt::ISODate);
        const QDate to = QDate::fromString(QString::fromStdString(body.value("hasta", std::string())), Qt::ISODate);
        if (!from.isValid() || !to.isValid()) throw HttpError(400, "Las fechas no son válidas");
        if (to < from) throw HttpError(400, "La fecha de fin es anterior a la de inicio.");
        // One day's absence gives 0 here. The limit of 366 still lets 1 January to the next 1
        // January through in a leap year.
        if (from.daysTo(to) > 366) throw HttpError(400, "Una ausencia no puede durar más de un año");
        // Looks at all the person's absences and not just one year's, so a clash across New Year
        // is found.
        auto s = app.db().prepare("SELECT json FROM team_absences WHERE seller_id = ? AND member_id = ?");
        s.bind(caller.seller_id).bind(memberId);
        while (s.step()) {
            const Json a = Json::parse(s.text(0));
            if (a["status"] == "rejected" || a["status"] == "cancelled") continue;
            // Two periods clash when each begins no later than the other ends, and sharing one day
            // is enough: 10 to 12 March against 12 to 14 March gives 409. Comparing as text works
            // because the dates are written year first.
            if (a["desde"].get<std::string>() <= body["hasta"].get<std::string>() &&
                body["desde"].get<std::string>() <= a["hasta"].get<std::string>())
                throw HttpError(409, "Ya hay una ausencia en esas fechas");
        }
        s.reset();
        int days = 0;
        // Counts Monday to Friday with both ends included: Friday to Monday is 2 days and a
        // weekend alone is 0. Public holidays are counted like other weekdays.
        for (QDate d = from; d <= to; d = d.addDays(1)) days += d.dayOfWeek() <= 5 ? 1 : 0;
        const Json nota = body.value("nota", Json());
        // A number of its own for each request: two in the same millisecond
        // must not become one record.
        auto count = app.db().prepare("SELECT COUNT(*) FROM team_absences");
        // The count covers all stores because the id is the key of the whole table. Nothing here
        // deletes single rows, so the count only grows and an id does not come back until the
        // tables are dropped.
        const std::int64_t made = count.step() ? count.i64(0) : 0;
        count.reset();
        // A manager's request is approved at once, including one for themselves; anyone else's
        // waits as pending.
        Json a{{"id", "abs_req_" + std::to_string(made + 1)}, {"member_id", who.id}, {"name", who.name},
               {"tipo", body.value("tipo", std::string("otra"))}, {"desde", body["desde"]}, {"hasta", body["hasta"]},
               {"dias", days}, {"nota", nota.is_string() ? nota : Json("")}, {"status", manage ? "approved" : "pending"}};
        storeAbsence(app.db(), caller.seller_id, a);
        return Reply{200, Json{{"ausencia", a}}, {}};
    });

    router.add("POST", "/vendor/pos/ausencias/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Person me = personOf(app.db(), caller.seller_id, caller.member());
        ensureTeam(app.db(), caller.seller_id);
        // The record is loaded before the rights are checked, since cancelling depends on whose
        // absence it is.
        Json a = absenceOf(app.db(), caller.seller_id, req.params.at(0));
        const std::string action = req.json().value("accion", std::string());
        // Approving and rejecting are for the team's managers; cancelling is one's own.
        if (action == "aprobar" || action == "rechazar") {
            if (me.level("equipo") < 2) throw HttpError(403, "No tienes permiso", "FORBIDDEN");
        } else if (action == "cancelar") {
            if (a["member_id"] != me.id && me.level("equipo") < 2) throw HttpError(403, "No tienes permiso", "FORBIDDEN");
        } else {
            throw HttpError(400, "Acción no válida");
        }
        // Only a pending absence can change, so each one is decided once. The second of two people
        // deciding on the same request gets this 409.
        if (a["status"] != "pending") throw HttpError(409, "La ausencia ya no se puede cambiar así: vuelve a cargarla.");
        a["status"] = action == "aprobar" ? "approved" : action == "rechazar" ? "rejected" : "cancelled";
        // The id already exists, so this replaces the stored JSON and adds no row.
        storeAbsence(app.db(), caller.seller_id, a);
        return Reply{200, Json{{"ausencia", a}}, {}};
    });
}

}  // namespace demo
