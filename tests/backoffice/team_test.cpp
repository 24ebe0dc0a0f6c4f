// The team's rules: the duration text, the hours tab's periods, the figures
// of who is working, and the texts of the server's refusals.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "backoffice/team/team.h"
#include "base/errors.h"
#include "i18n/i18n.h"

namespace {

std::exception_ptr refusal(int status, std::string message, std::optional<std::string> code, Json body = Json::object()) {
    return std::make_exception_ptr(ApiError(status, std::move(message), std::move(code), std::move(body)));
}

TEST(TeamRules, DurationTexts) {
    struct Case {
        double minutes;
        const char* text;
    } cases[] = {{65, "1 h 05 min"}, {59.6, "1 h 00 min"}, {425, "7 h 05 min"}, {0, "0 h 00 min"}, {-12, "0 h 00 min"}};
    for (const Case& c : cases) EXPECT_EQ(team::durationText(c.minutes), c.text) << c.minutes;
    EXPECT_EQ(team::durationOrDash(0), "—");
    EXPECT_EQ(team::durationOrDash(65), "1 h 05 min");
}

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

TEST(TeamRules, WhoIsWorkingAndTheHoursOfToday) {
    const team::Today t = team::today(Json::array({{{"state", "in"}, {"worked_minutes", 120}},
                                                    {{"state", "break"}, {"worked_minutes", 30.5}},
                                                    {{"state", "out"}, {"worked_minutes", 0}}}));
    EXPECT_EQ(t.working, 2);
    EXPECT_EQ(t.people, 3);
    EXPECT_DOUBLE_EQ(t.minutes, 150.5);
    EXPECT_EQ(team::today(nullptr).people, 0);
}

TEST(TeamRules, ClockRefusals) {
    const auto text = [](const std::exception_ptr& e, bool hasPin = true) {
        const auto r = team::clockRefusal(e, hasPin, "es");
        return r ? r->text : QStringLiteral("<general>");
    };
    const auto reloads = [](const std::exception_ptr& e) { return team::clockRefusal(e, true, "es")->reload; };
    EXPECT_EQ(text(refusal(409, "Ya", "ALREADY_IN")), i18n::translate("es", "team.err.ALREADY_IN"));
    EXPECT_TRUE(reloads(refusal(409, "Ya", "ALREADY_IN")));
    EXPECT_TRUE(reloads(refusal(409, "No", "NOT_ON_BREAK")));
    EXPECT_EQ(text(refusal(403, "PIN", "PIN_WRONG", {{"remaining", 2}})),
              i18n::translate("es", "team.err.PIN_WRONG", {{"n", "2"}}));
    EXPECT_EQ(text(refusal(403, "PIN", "PIN_WRONG")), i18n::translate("es", "team.err.PIN_WRONG", {{"n", "—"}}));
    EXPECT_EQ(text(refusal(403, "PIN", "PIN_WRONG", {{"remaining", 2}}), false), i18n::translate("es", "team.err.PIN_NONE"));
    EXPECT_FALSE(reloads(refusal(403, "PIN", "PIN_WRONG", {{"remaining", 2}})));
    EXPECT_EQ(text(refusal(403, "Bloqueado", "PIN_LOCKED")), i18n::translate("es", "team.err.PIN_LOCKED"));
    EXPECT_EQ(text(refusal(403, "No", std::nullopt)), i18n::translate("es", "team.err.NOT_ALLOWED"));
    EXPECT_EQ(text(refusal(500, "Error", std::nullopt)), "<general>");
    EXPECT_EQ(text(std::make_exception_ptr(NetworkError())), "<general>");
}

TEST(TeamRules, AbsenceRefusals) {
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
        ASSERT_EQ(r.has_value(), c.key != nullptr) << c.message;
        if (!r) continue;
        EXPECT_EQ(r->key, c.key) << c.message;
        EXPECT_EQ(r->reload, c.reload) << c.message;
    }
}

Json entryAt(const char* member, const char* name, const QDateTime& in, double worked, Json out, Json extra = Json::object()) {
    Json e{{"member_id", member}, {"name", name}, {"clock_in_at", in.toUTC().toString(Qt::ISODate).toStdString()},
           {"clock_out_at", std::move(out)}, {"missing_out", false}, {"source", "pos"}, {"break_minutes", 0},
           {"worked_minutes", worked}};
    e.update(extra);
    return e;
}

TEST(TeamRules, HoursPerPersonAndTheEntriesTable) {
    const QDate monday(2027, 1, 4);
    const auto at = [&](int day, int hour) { return QDateTime(monday.addDays(day), QTime(hour, 0)); };
    const auto iso = [](const QDateTime& t) { return Json(t.toUTC().toString(Qt::ISODate).toStdString()); };
    const Json entries = Json::array({
        entryAt("m2", "Javier", at(0, 9), 300, iso(at(0, 14))),
        entryAt("m1", "Lucía", at(0, 8), 65, iso(at(0, 9)), {{"source", "manual"}, {"break_minutes", 15}}),
        entryAt("m2", "Javier", at(0, 16), 60, iso(at(0, 17))),   // a second shift the same day
        entryAt("m2", "Javier", at(1, 9), 0, "", {{"missing_out", true}}),
        entryAt("m1", "Lucía", at(2, 8), 30, ""),                 // still working
    });
    const std::vector<team::PersonHours> people = team::personHours(entries);
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].name, "Javier");  // in order of first appearance
    EXPECT_EQ(people[0].worked, "6 h 00 min");
    EXPECT_EQ(people[0].days, 2);
    EXPECT_EQ(people[1].worked, "1 h 35 min");
    EXPECT_EQ(people[1].days, 2);

    team::EntriesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setEntries(entries, "es");
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.index(1, team::EntriesModel::In).data().toString(), "08:00");
    EXPECT_EQ(model.index(1, team::EntriesModel::In).data(team::EntriesModel::DetailRole).toString(), i18n::translate("es", "team.manual"));
    EXPECT_EQ(model.index(1, team::EntriesModel::Breaks).data().toString(), "0 h 15 min");
    EXPECT_EQ(model.index(0, team::EntriesModel::Breaks).data().toString(), "—");
    EXPECT_EQ(model.index(0, team::EntriesModel::Out).data().toString(), "14:00");
    EXPECT_TRUE(model.index(0, team::EntriesModel::Out).data(team::EntriesModel::ToneRole).toString().isEmpty());
    EXPECT_EQ(model.index(3, team::EntriesModel::Out).data().toString(), i18n::translate("es", "team.missing_out"));
    EXPECT_EQ(model.index(3, team::EntriesModel::Out).data(team::EntriesModel::ToneRole).toString(), "warning");
    EXPECT_EQ(model.index(4, team::EntriesModel::Out).data().toString(), i18n::translate("es", "team.open"));
    EXPECT_EQ(model.index(4, team::EntriesModel::Out).data(team::EntriesModel::ToneRole).toString(), "ok");
    EXPECT_EQ(model.index(0, team::EntriesModel::Worked).data().toString(), "5 h 00 min");
}

}  // namespace
