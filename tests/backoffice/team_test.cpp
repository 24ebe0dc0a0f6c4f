// The team's rules: the duration text, the hours tab's periods, the figures
// of who is working, the texts of the server's refusals, the people now and
// the holidays tab's year, form and lists.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "backoffice/team/absences.h"
#include "backoffice/team/team.h"
#include "base/errors.h"
#include "i18n/i18n.h"

namespace {

// Packs an ApiError the way the refusal functions receive it, as an exception_ptr. A code of
// nullopt stands for an answer that gives only a status and a message, and the body carries extra
// fields such as the PIN attempts remaining.
std::exception_ptr refusal(int status, std::string message, std::optional<std::string> code, Json body = Json::object()) {
    return std::make_exception_ptr(ApiError(status, std::move(message), std::move(code), std::move(body)));
}

// Minutes are rounded before they are split into hours: 59.6 becomes 60 and so 1 h 00 min, where
// splitting first would give 0 h 60 min. A negative duration is shown as zero, and the minutes
// always take two digits.
TEST(TeamRules, DurationTexts) {
    struct Case {
        double minutes;
        const char* text;
    } cases[] = {{65, "1 h 05 min"}, {59.6, "1 h 00 min"}, {425, "7 h 05 min"}, {0, "0 h 00 min"}, {-12, "0 h 00 min"}};
    for (const Case& c : cases) EXPECT_EQ(team::durationText(c.minutes), c.text) << c.minutes;
    // Tables use this variant, where zero reads as a dash.
    EXPECT_EQ(team::durationOrDash(0), "—");
    EXPECT_EQ(team::durationOrDash(65), "1 h 05 min");
}

// A week starts on Monday and, like the month, ends today, so on a Monday it is a single day. Only
// last_month ends before today, on the last day of that month, and in January it moves back to
// December of the year before.
TEST(TeamRules, PeriodsOfTheHoursTab) {
    struct Case {
        const char* name;
        QDate today;
        const char* from;
        const char* to;
    } cases[] = {
        {"week", QDate(2027, 1, 10), "2027-01-04", "2027-01-10"},  // a Sunday: from the Monday before
        {"week", QDate(2027, 1, 4), "2027-01-04", "2027-01-04"},   // a Monday
        {"month", QDate(2027, 1, 20), "2027-01-01", "2027-01-20"},
        {"last_month", QDate(2028, 3, 1), "2028-02-01", "2028-02-29"},  // all of a leap February
        {"last_month", QDate(2027, 1, 15), "2026-12-01", "2026-12-31"},
    };
    for (const Case& c : cases) {
        const team::Period p = team::period(c.name, c.today);
        EXPECT_EQ(p.from, c.from) << c.name << " " << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(p.to, c.to) << c.name << " " << c.today.toString(Qt::ISODate).toStdString();
    }
}

// Someone on a break still counts as working, so two of the three are. The minutes add up
// everyone's, fractions included: 120 + 30.5 + 0. A null answer gives zero people and no error.
TEST(TeamRules, WhoIsWorkingAndTheHoursOfToday) {
    const team::Today t = team::today(Json::array({{{"state", "in"}, {"worked_minutes", 120}},
                                                    {{"state", "break"}, {"worked_minutes", 30.5}},
                                                    {{"state", "out"}, {"worked_minutes", 0}}}));
    EXPECT_EQ(t.working, 2);
    EXPECT_EQ(t.people, 3);
    EXPECT_DOUBLE_EQ(t.minutes, 150.5);
    EXPECT_EQ(team::today(nullptr).people, 0);
}

// A refusal of a clock action has two results: the text to show, and whether the people must be
// loaded again because the screen no longer matches the server.
TEST(TeamRules, ClockRefusals) {
    // No result means the refusal has no text of its own and the caller falls back to its general
    // error display. The marker makes that case comparable as a string.
    const auto text = [](const std::exception_ptr& e, bool hasPin = true) {
        const auto r = team::clockRefusal(e, hasPin, "es");
        return r ? r->text : QStringLiteral("<general>");
    };
    // This reads the result without checking that there is one, so it may be used only with
    // refusals that have a text of their own.
    const auto reloads = [](const std::exception_ptr& e) { return team::clockRefusal(e, true, "es")->reload; };
    EXPECT_EQ(text(refusal(409, "Ya", "ALREADY_IN")), i18n::translate("es", "team.err.ALREADY_IN"));
    // ALREADY_IN and NOT_ON_BREAK say that the person's state differs from the one the action
    // assumed, so the list is out of date and has to be reloaded.
    EXPECT_TRUE(reloads(refusal(409, "Ya", "ALREADY_IN")));
    EXPECT_TRUE(reloads(refusal(409, "No", "NOT_ON_BREAK")));
    EXPECT_EQ(text(refusal(403, "PIN", "PIN_WRONG", {{"remaining", 2}})),
              i18n::translate("es", "team.err.PIN_WRONG", {{"n", "2"}}));
    // When the server doesn't say how many attempts remain, a dash fills the gap and the sentence
    // stays whole.
    EXPECT_EQ(text(refusal(403, "PIN", "PIN_WRONG")), i18n::translate("es", "team.err.PIN_WRONG", {{"n", "—"}}));
    // The same refusal for a person without a PIN gets another text: a count of attempts would
    // make no sense when there is no PIN to get right.
    EXPECT_EQ(text(refusal(403, "PIN", "PIN_WRONG", {{"remaining", 2}}), false), i18n::translate("es", "team.err.PIN_NONE"));
    // A wrong PIN changes nothing in the list, so a reload would be wasted.
    EXPECT_FALSE(reloads(refusal(403, "PIN", "PIN_WRONG", {{"remaining", 2}})));
    EXPECT_EQ(text(refusal(403, "Bloqueado", "PIN_LOCKED")), i18n::translate("es", "team.err.PIN_LOCKED"));
    // A 403 without a code still gets a specific text, taken from the status alone. A 500 or a
    // failed connection says nothing about the clock and goes to the general display.
    EXPECT_EQ(text(refusal(403, "No", std::nullopt)), i18n::translate("es", "team.err.NOT_ALLOWED"));
    EXPECT_EQ(text(refusal(500, "Error", std::nullopt)), "<general>");
    EXPECT_EQ(text(std::make_exception_ptr(NetworkError())), "<general>");
}

// These refusals carry no code, so a 400 is recognised by its message. Spaces around it and a
// final full stop must not matter, which is why some rows have them and others don't.
TEST(TeamRules, AbsenceRefusals) {
    // The decision flag tells whether the user was approving or rejecting a request. It decides
    // the reload: the same 409 asks for one when deciding and for none otherwise.
    struct Case {
        int status;
        const char* message;
        bool decision;
        const char* key;  // nullptr: the general display
        bool reload;
    } cases[] = {
        {400, "Ya hay una ausencia en esas fechas", false, "team.err.absence_overlap", false},
        {400, "  La fecha de fin es anterior a la de inicio. ", false, "team.err.absence_order", false},
        {400, "Las fechas no son válidas", false, "team.err.absence_dates", false},
        {400, "Una ausencia no puede durar más de un año.", false, "team.err.absence_long", false},
        {409, "La ausencia ya no se puede cambiar así: vuelve a cargarla.", true, "team.err.absence_stale", true},
        {409, "La ausencia ya no se puede cambiar así: vuelve a cargarla", false, "team.err.absence_stale", false},
        {404, "No existe", true, "team.err.absence_gone", true},
        {403, "Prohibido", true, "team.err.absence_forbidden", false},
        {401, "Sin sesión", false, "team.err.absence_forbidden", false},
        {500, "Error interno", false, nullptr, false},
    };
    for (const Case& c : cases) {
        const auto r = team::absenceRefusal(refusal(c.status, c.message, std::nullopt), c.decision);
        // This comes first because the checks below read through the result. It also catches the
        // opposite mistake, a text given to an error that should go to the general display.
        ASSERT_EQ(r.has_value(), c.key != nullptr) << c.message;
        // Reached without a result only in the row that expects none; any other mismatch has
        // already ended the test.
        if (!r) continue;
        EXPECT_EQ(r->key, c.key) << c.message;
        EXPECT_EQ(r->reload, c.reload) << c.message;
    }
}

// Builds one clock entry as the server sends it, with its times in UTC. The out time is passed as
// Json and is an empty string while there is none.
Json entryAt(const char* member, const char* name, const QDateTime& in, double worked, Json out, Json extra = Json::object()) {
    Json e{{"member_id", member}, {"name", name}, {"clock_in_at", in.toUTC().toString(Qt::ISODate).toStdString()},
           {"clock_out_at", std::move(out)}, {"missing_out", false}, {"source", "pos"}, {"break_minutes", 0},
           {"worked_minutes", worked}};
    // The extra fields are merged last, so they replace the defaults above, as with missing_out or
    // source.
    e.update(extra);
    return e;
}

TEST(TeamRules, HoursPerPersonAndTheEntriesTable) {
    const QDate monday(2027, 1, 4);
    // Times are built in local time and sent in UTC. The table must turn them back, so the
    // expected 08:00 and 14:00 hold in whatever time zone the test runs.
    const auto at = [&](int day, int hour) { return QDateTime(monday.addDays(day), QTime(hour, 0)); };
    const auto iso = [](const QDateTime& t) { return Json(t.toUTC().toString(Qt::ISODate).toStdString()); };
    const Json entries = Json::array({
        entryAt("m2", "Javier", at(0, 9), 300, iso(at(0, 14))),
        entryAt("m1", "Lucía", at(0, 8), 65, iso(at(0, 9)), {{"source", "manual"}, {"break_minutes", 15}}),
        entryAt("m2", "Javier", at(0, 16), 60, iso(at(0, 17))),   // a second shift the same day
        entryAt("m2", "Javier", at(1, 9), 0, "", {{"missing_out", true}}),
        entryAt("m1", "Lucía", at(2, 8), 30, ""),                 // still working
    });
    // Entries are grouped by member, and the days are different dates, not entries: Javier's two
    // shifts on Monday count as one day, and Tuesday counts although its minutes are 0. His total
    // is 300 + 60 + 0 = 360 minutes.
    const std::vector<team::PersonHours> people = team::personHours(entries);
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].name, "Javier");  // in order of first appearance
    EXPECT_EQ(people[0].worked, "6 h 00 min");
    EXPECT_EQ(people[0].days, 2);
    // 65 + 30 = 95 minutes; the entry still open counts with what it has so far.
    EXPECT_EQ(people[1].worked, "1 h 35 min");
    EXPECT_EQ(people[1].days, 2);

    team::EntriesModel model;
    // Attached before the model gets its data, so it checks the signals of the change as well as
    // the contents. With Fatal, a broken model rule stops the run at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setEntries(entries, "es");
    // One row per entry in the order of the answer, without the grouping by person used above. The
    // row numbers below are positions in that list.
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.index(1, team::EntriesModel::In).data().toString(), "08:00");
    // An entry with the source manual says so in a detail of its own role, which leaves the time
    // in the cell clean.
    EXPECT_EQ(model.index(1, team::EntriesModel::In).data(team::EntriesModel::DetailRole).toString(), i18n::translate("es", "team.manual"));
    EXPECT_EQ(model.index(1, team::EntriesModel::Breaks).data().toString(), "0 h 15 min");
    // No break reads as a dash, while 15 minutes are written out in full.
    EXPECT_EQ(model.index(0, team::EntriesModel::Breaks).data().toString(), "—");
    EXPECT_EQ(model.index(0, team::EntriesModel::Out).data().toString(), "14:00");
    // A normal out time has no tone, so colour marks only the rows where the out is absent.
    EXPECT_TRUE(model.index(0, team::EntriesModel::Out).data(team::EntriesModel::ToneRole).toString().isEmpty());
    // Rows 3 and 4 both have an empty out time. The missing_out flag separates them: when set, the
    // entry was never closed and gets a warning; when not, the person is still at work and the
    // tone is ok.
    EXPECT_EQ(model.index(3, team::EntriesModel::Out).data().toString(), i18n::translate("es", "team.missing_out"));
    EXPECT_EQ(model.index(3, team::EntriesModel::Out).data(team::EntriesModel::ToneRole).toString(), "warning");
    EXPECT_EQ(model.index(4, team::EntriesModel::Out).data().toString(), i18n::translate("es", "team.open"));
    EXPECT_EQ(model.index(4, team::EntriesModel::Out).data(team::EntriesModel::ToneRole).toString(), "ok");
    EXPECT_EQ(model.index(0, team::EntriesModel::Worked).data().toString(), "5 h 00 min");
}

TEST(TeamPeople, TheRowsTheClockTableDrawsAndPresses) {
    team::PeopleModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Counts how often the model is rebuilt, which the checks at the end need in order to tell an
    // ignored answer from an applied one.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Local time, sent below in UTC; the State column has to show it again as 09:05.
    const QDateTime nine(QDate(2027, 1, 4), QTime(9, 5));
    // The list covers the three states, a person without a PIN and without worked_minutes, and a
    // last item that isn't an object.
    const Json people = Json::array({
        {{"member_id", "m1"}, {"name", "Lucía"}, {"state", "in"}, {"since", nine.toUTC().toString(Qt::ISODate).toStdString()},
         {"worked_minutes", 65}, {"has_pin", true}},
        {{"member_id", "m2"}, {"name", "Javier"}, {"state", "break"}, {"since", nine.toUTC().toString(Qt::ISODate).toStdString()},
         {"worked_minutes", 0}, {"has_pin", true}},
        {{"member_id", "m3"}, {"name", "Núria"}, {"state", "out"}, {"worked_minutes", 0}, {"has_pin", true}},
        {{"member_id", "m4"}, {"name", "Sin PIN"}, {"state", "out"}, {"has_pin", false}},
        "not a person",
    });
    model.setPeople(people, "es");
    // The string at the end gets no row and doesn't spoil the four people before it.
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), team::PeopleModel::ColumnCount);
    EXPECT_EQ(resets.count(), 1);

    // What each state allows: someone in can start a break or leave, someone on a break can only
    // end it, and someone out can only come in. Without a PIN there are no actions at all,
    // whatever the state.
    struct Row {
        const char* member;
        QString state;
        const char* tone;
        const char* today;
        QStringList actions;
    } rows[] = {
        {"m1", i18n::translate("es", "team.in_since", {{"time", "09:05"}}), "ok", "1 h 05 min", {"break_start", "out"}},
        {"m2", i18n::translate("es", "team.break_since", {{"time", "09:05"}}), "warning", "—", {"break_end"}},
        {"m3", i18n::translate("es", "team.out"), "grey", "—", {"in"}},
        {"m4", i18n::translate("es", "team.out"), "grey", "—", {}},
    };
    for (const Row& r : rows) {
        // The row is looked up by member, so the expectations don't depend on the order of the
        // list.
        const int row = model.rowOf(r.member);
        ASSERT_GE(row, 0) << r.member;
        EXPECT_EQ(model.memberId(row), r.member);
        EXPECT_EQ(model.index(row, team::PeopleModel::State).data().toString(), r.state) << r.member;
        EXPECT_EQ(model.index(row, team::PeopleModel::State).data(team::PeopleModel::ToneRole).toString(), r.tone) << r.member;
        // Zero minutes and an absent field both end as a dash.
        EXPECT_EQ(model.index(row, team::PeopleModel::Today).data().toString(), r.today) << r.member;
        // These are the names of the actions and not their button texts, and their order counts in
        // the comparison.
        EXPECT_EQ(model.index(row, team::PeopleModel::Clock).data(team::PeopleModel::ActionsRole).toStringList(), r.actions) << r.member;
        // The tone and the actions belong to their own columns only.
        EXPECT_FALSE(model.index(row, team::PeopleModel::Person).data(team::PeopleModel::ToneRole).isValid());
        EXPECT_FALSE(model.index(row, team::PeopleModel::Person).data(team::PeopleModel::ActionsRole).isValid());
    }
    EXPECT_EQ(model.name(0), "Lucía");
    EXPECT_TRUE(model.hasPin(0));
    EXPECT_FALSE(model.hasPin(3));
    // Where there are no buttons because of the PIN, the cell explains why. With buttons the text
    // stays empty, so that it isn't drawn with them.
    EXPECT_EQ(model.index(3, team::PeopleModel::Clock).data().toString(), i18n::translate("es", "team.no_pin"));
    EXPECT_TRUE(model.index(0, team::PeopleModel::Clock).data().toString().isEmpty());
    // Unknown members and rows out of range are answered with -1, an empty string or false, so a
    // caller holding an old row after a reload gets a harmless value.
    EXPECT_EQ(model.rowOf("nobody"), -1);
    EXPECT_TRUE(model.memberId(9).isEmpty());
    EXPECT_FALSE(model.hasPin(-1));
    EXPECT_EQ(model.headerData(team::PeopleModel::Clock, Qt::Horizontal, Qt::DisplayRole).toString(),
              i18n::translate("es", "team.clock"));

    // The same answer again sends nothing (nothing repaints); another language does.
    model.setPeople(people, "es");
    EXPECT_EQ(resets.count(), 1);
    // The rows hold translated texts, so the language is part of what is compared: the same people
    // in English must rebuild the model, and the headers change with it.
    model.setPeople(people, "en");
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.headerData(team::PeopleModel::Person, Qt::Horizontal, Qt::DisplayRole).toString(),
              i18n::translate("en", "team.person"));
    // A null answer empties the table, so no people from an earlier answer stay behind.
    model.setPeople(nullptr, "en");
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(TeamHolidays, TheYearChoiceAndWhoseBalanceTheCardsShow) {
    // The current year comes first, then the next and then the previous one, so the first choice
    // can serve as the starting one.
    EXPECT_EQ(team::yearChoices(QDate(2027, 1, 2)), (std::vector<int>{2027, 2028, 2026}));
    // An answer counts only if its year is the number asked for. This keeps a late answer for
    // another year from being shown under the chosen one; a year sent as a string or a null answer
    // doesn't match either.
    EXPECT_TRUE(team::answerIsFor(Json{{"year", 2027}}, 2027));
    EXPECT_FALSE(team::answerIsFor(Json{{"year", 2026}}, 2027));
    EXPECT_FALSE(team::answerIsFor(Json{{"year", "2027"}}, 2027));
    EXPECT_FALSE(team::answerIsFor(nullptr, 2027));

    const Json answer{{"me", "m2"},
                      {"saldos", Json::array({{{"member_id", "m1"}, {"quedan", 10}}, {{"member_id", "m2"}, {"quedan", 19}}})}};
    // The balance is found by the member in me and not by position: m2 is the second in the list.
    // When me is absent or has no balance the result is null, never somebody else's figures.
    EXPECT_EQ(team::myBalance(answer)["quedan"], 19);
    EXPECT_TRUE(team::myBalance(Json{{"me", "m3"}, {"saldos", answer["saldos"]}}).is_null());
    EXPECT_TRUE(team::myBalance(Json{{"saldos", answer["saldos"]}}).is_null());
    // The order is part of the check, as well as the names, which are the values sent to the
    // server in tipo.
    EXPECT_EQ(team::absenceKinds(), (QStringList{"vacaciones", "enfermedad", "asuntos_propios", "permiso", "otra"}));
    // Each end shows its day and short month without the year.
    EXPECT_EQ(team::absenceDates(Json{{"desde", "2027-03-10"}, {"hasta", "2027-04-02"}}, "es"), "10 mar – 2 abr");
    // Arabic with Latin digits, as the amounts beside it, and no marks that would turn the range.
    const QString arabic = team::dayAndMonth("2027-03-10", "ar");
    EXPECT_TRUE(arabic.startsWith("10 ")) << arabic.toStdString();
    // U+200F is the invisible right-to-left mark. Within a range it could swap the two dates on
    // the screen.
    EXPECT_FALSE(arabic.contains(QChar(0x200F)));
}

// The form starts with vacaciones as its kind, which the first request shows since the test never
// sets it. canSend looks at the dates: both must be valid and the end may not come before the
// start.
TEST(TeamHolidays, TheFormsCheckAndTheRequestItSends) {
    team::AbsenceForm form;
    // The same member in me and memberId means a request for oneself.
    form.me = "m1";
    form.memberId = "m1";
    form.from = QDate(2027, 8, 2);
    form.to = QDate(2027, 8, 6);
    form.nota = "  Boda  ";
    EXPECT_TRUE(team::canSend(form));
    // A request for oneself goes out with member_id null, not with one's own id. The note loses
    // the spaces around it.
    EXPECT_EQ(team::requestBody(form), (Json{{"member_id", nullptr}, {"tipo", "vacaciones"}, {"desde", "2027-08-02"},
                                             {"hasta", "2027-08-06"}, {"nota", "Boda"}}));
    form.memberId = "m3";  // a manager adding for someone else
    form.tipo = "enfermedad";
    // A note of spaces alone is empty once trimmed and is sent as null, not as an empty string.
    form.nota = "   ";
    const Json other = team::requestBody(form);
    EXPECT_EQ(other["member_id"], "m3");
    EXPECT_EQ(other["tipo"], "enfermedad");
    EXPECT_TRUE(other["nota"].is_null());
    form.to = form.from;  // one day
    EXPECT_TRUE(team::canSend(form));
    form.to = form.from.addDays(-1);
    EXPECT_FALSE(team::canSend(form));
    // An invalid QDate is what an unfilled field holds. It has to be refused by itself, apart from
    // the check of the order.
    form.to = QDate();
    EXPECT_FALSE(team::canSend(form));
}

// One answer feeds all three lists. It has the four statuses, two people and both whole and half
// days, and me is always m1. The flag changes only can_manage, so any difference between two
// answers comes from that right.
Json holidaysAnswer(bool manage) {
    const auto absence = [](const char* id, const char* member, const char* name, const char* tipo, const char* status,
                            double days, const char* note) {
        return Json{{"id", id}, {"member_id", member}, {"name", name}, {"tipo", tipo}, {"desde", "2027-03-10"},
                    {"hasta", "2027-03-12"}, {"dias", days}, {"nota", note}, {"status", status}};
    };
    return Json{{"year", 2027},
                {"me", "m1"},
                {"can_manage", manage},
                {"ausencias", Json::array({absence("a1", "m1", "Lucía", "vacaciones", "pending", 3, "Boda"),
                                           absence("a2", "m2", "Javier", "enfermedad", "pending", 1, ""),
                                           absence("a3", "m1", "Lucía", "permiso", "approved", 2.5, ""),
                                           absence("a4", "m2", "Javier", "otra", "rejected", 1, ""),
                                           absence("a5", "m1", "Lucía", "asuntos_propios", "cancelled", 1, "")})},
                {"saldos", Json::array({{{"member_id", "m1"}, {"name", "Lucía"}, {"dias_anuales", 22}, {"usados", 2.5},
                                         {"pendientes", 3}, {"quedan", 19.5}}})}};
}

TEST(TeamHolidays, TheListsOfTheTab) {
    const Json answer = holidaysAnswer(true);
    using Roles = team::AbsenceRoles;

    team::PendingModel pending;
    QAbstractItemModelTester pendingTester(&pending, QAbstractItemModelTester::FailureReportingMode::Fatal);
    pending.setAnswer(answer, "es");
    // Only the two pending requests out of five are listed, in the order of the answer.
    ASSERT_EQ(pending.rowCount(), 2);
    // Rows of this list aren't positions in the answer, so a decision must take the id from the
    // model.
    EXPECT_EQ(pending.idAt(1), "a2");
    EXPECT_EQ(pending.index(0, team::PendingModel::Person).data().toString(), "Lucía");
    EXPECT_EQ(pending.index(0, team::PendingModel::Person).data(Roles::DetailRole).toString(),
              i18n::translate("es", "team.kind.vacaciones"));
    // The second line joins the dates and the number of days, which is the server's own dias and
    // isn't counted from the dates.
    EXPECT_EQ(pending.index(0, team::PendingModel::Person).data(Roles::SecondLineRole).toString(),
              "10 mar – 12 mar · " + i18n::translate("es", "team.n_days", {{"n", "3"}}));
    const QModelIndex decide = pending.index(0, team::PendingModel::Decide);
    // The actions and their labels are two parallel lists: the name at a position is what is
    // reported and the label at the same position is what is shown. The main role below is an
    // index into both, so they must be reordered together.
    EXPECT_EQ(decide.data(Roles::ActionsRole).toStringList(), (QStringList{"aprobar", "rechazar"}));
    EXPECT_EQ(decide.data(Roles::LabelsRole).toStringList(),
              (QStringList{i18n::translate("es", "team.approve"), i18n::translate("es", "team.reject")}));
    EXPECT_EQ(decide.data(Roles::MainRole).toInt(), 0);  // approving is the main button

    team::BalancesModel balances;
    QAbstractItemModelTester balancesTester(&balances, QAbstractItemModelTester::FailureReportingMode::Fatal);
    balances.setAnswer(answer, "es");
    ASSERT_EQ(balances.rowCount(), 1);
    // Whole days have no decimals and half days keep theirs, with a point even in Spanish. The
    // order follows the model's columns: the person, the year's days, used, pending and left.
    const char* cells[] = {"Lucía", "22", "2.5", "3", "19.5"};
    for (int c = 0; c < team::BalancesModel::ColumnCount; ++c)
        EXPECT_EQ(balances.index(0, c).data().toString(), cells[c]) << c;
    EXPECT_EQ(balances.headerData(team::BalancesModel::Left, Qt::Horizontal, Qt::DisplayRole).toString(),
              i18n::translate("es", "team.left_col"));

    team::AbsencesModel absences;
    QAbstractItemModelTester absencesTester(&absences, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Watches only this model; the counts at the end show when a repeated answer is ignored.
    QSignalSpy resets(&absences, &QAbstractItemModel::modelReset);
    absences.setAnswer(answer, "es");
    ASSERT_EQ(absences.rowCount(), 5);
    // Cancelling takes two conditions at once. a2 is pending but belongs to someone else, and a3
    // is one's own but already approved, so neither offers it. Being able to manage doesn't change
    // this.
    struct Row {
        const char* id;
        const char* tone;
        bool cancel;  // one's own pending request only
    } rows[] = {{"a1", "warning", true}, {"a2", "warning", false}, {"a3", "ok", false}, {"a4", "error", false}, {"a5", "grey", false}};
    for (const Row& r : rows) {
        const int row = absences.rowOf(r.id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(absences.index(row, team::AbsencesModel::Status).data(Roles::ToneRole).toString(), r.tone) << r.id;
        EXPECT_EQ(absences.index(row, team::AbsencesModel::Cancel).data(Roles::ActionsRole).toStringList().contains("cancelar"), r.cancel)
            << r.id;
    }
    EXPECT_EQ(absences.index(0, team::AbsencesModel::Status).data().toString(), i18n::translate("es", "team.status.pending"));
    EXPECT_EQ(absences.index(0, team::AbsencesModel::Kind).data(Roles::DetailRole).toString(), "Boda");
    // A manager reads whose absence it is before its days; a person seeing their own, only the days.
    EXPECT_EQ(absences.index(0, team::AbsencesModel::Kind).data(Roles::SecondLineRole).toString(),
              "Lucía · 10 mar – 12 mar · " + i18n::translate("es", "team.n_days", {{"n", "3"}}));
    // Half days reach the text as 2.5, in the same form as in the balances.
    EXPECT_EQ(absences.index(2, team::AbsencesModel::Kind).data(Roles::SecondLineRole).toString(),
              "Lucía · 10 mar – 12 mar · " + i18n::translate("es", "team.n_days", {{"n", "2.5"}}));
    // A second model, so that the reset count of the first isn't touched. The absences are the
    // same and only can_manage is false, which takes the name out of the line.
    team::AbsencesModel own;
    own.setAnswer(holidaysAnswer(false), "es");
    EXPECT_EQ(own.index(0, team::AbsencesModel::Kind).data(Roles::SecondLineRole).toString(),
              "10 mar – 12 mar · " + i18n::translate("es", "team.n_days", {{"n", "3"}}));
    // One reset so far, from the first answer. Setting the same answer again must not add another,
    // as a rebuild would lose the view's selection for nothing.
    EXPECT_EQ(resets.count(), 1);
    absences.setAnswer(answer, "es");
    EXPECT_EQ(resets.count(), 1);
    // A null answer clears the list, as with the people of the clock table.
    absences.setAnswer(nullptr, "es");
    EXPECT_EQ(absences.rowCount(), 0);
}

}  // namespace
