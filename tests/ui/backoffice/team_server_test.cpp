// The team's calls against the demo server, through the till's own client and
// the engine's tracking, read with the team rules: the clock status, clocking
// with a PIN and its refusals, the time entries of a period, and the
// absences with their requests and decisions under the decider's rights.

#include <gtest/gtest.h>

#include <QDate>
#include <set>

#include "backoffice/team/team.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "i18n/i18n.h"

namespace {

// gtest builds a new fixture object for each TEST_F, so each test calls start() itself and puts
// its own EngineLink on the engine it gets. The link is declared after the engine reference and
// works through it.
class TeamServerTest : public ::testing::Test, public test::DemoBackoffice {};

// Runs a call and gives its failure (null when it succeeded).
std::exception_ptr failureOf(backoffice::Link& link, QCoro::Task<Json> call) {
    // The call is run to its end here, so whatever it throws comes out inside this try block and
    // not later in the test.
    try {
        test::runTask(link.call(std::move(call)));
    } catch (...) {
        // current_exception keeps the thrown object alive after the catch block, so the tests can
        // compare it with nullptr or hand it to clockRefusal or absenceRefusal to be read.
        return std::current_exception();
    }
    return nullptr;
}

// Searches in list order and returns a copy of the first match, so the result does not depend on
// the list living on.
Json personNamed(const Json& people, const std::string& id) {
    for (const Json& p : people)
        if (p["member_id"] == id) return p;
    // An id that is not in the list gives a null value. Reading its state then gives null too, and
    // the comparison in the test fails instead of passing by chance.
    return nullptr;
}

TEST_F(TeamServerTest, ClockingWithAPinAndTheRefusalsOfAStateChangedElsewhere) {
    Engine& e = start();
    EngineLink link(e);
    const Json people = test::runTask(link.call(link.api().clockStatus()));
    std::set<std::string> states;
    for (const Json& p : people) states.insert(p["state"].get<std::string>());
    // The set drops repeated states, so this asks for at least one person in each of the three
    // states and for no fourth state.
    EXPECT_EQ(states, (std::set<std::string>{"in", "break", "out"}));
    EXPECT_EQ(personNamed(people, "mem_es_javier")["state"], "in");
    EXPECT_EQ(personNamed(people, "mem_es_account")["has_pin"], false);
    EXPECT_GT(team::today(people).working, 0);

    // Gives back the failure instead of throwing, so one helper serves both outcomes: nullptr for
    // a clocking that was accepted, an exception for clockRefusal otherwise.
    const auto clock = [&](const char* who, const char* pin, const char* action) {
        return failureOf(link, link.api().clock({{"member_id", who}, {"pin", pin}, {"action", action}, {"register_id", "reg_es_1"}}));
    };
    // Javier is already in (as another till would have clocked him).
    const auto already = team::clockRefusal(clock("mem_es_javier", "2468", "in"), true, "es");
    // The result is dereferenced below, so the test must stop here if the failure was not
    // recognised.
    ASSERT_TRUE(already);
    EXPECT_EQ(already->text, i18n::translate("es", "team.err.ALREADY_IN"));
    // The caller asked for a state that already holds, so its list is out of date and has to be
    // read again.
    EXPECT_TRUE(already->reload);
    // The right PIN for this person is 1357, used further down. This is the first wrong one sent
    // in the test, and the refusal's text carries the number 4.
    const auto wrong = team::clockRefusal(clock("mem_es_nuria", "0000", "in"), true, "es");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->text, i18n::translate("es", "team.err.PIN_WRONG", {{"n", "4"}}));
    // One wrong PIN does not block the person: the right one is accepted straight after it.
    EXPECT_EQ(clock("mem_es_nuria", "1357", "in"), nullptr);
    // Ending the break puts Lucia back to "in". The last check of the test depends on this having
    // happened first.
    EXPECT_EQ(clock("mem_es_lucia", "1234", "break_end"), nullptr);
    const Json after = test::runTask(link.call(link.api().clockStatus()));
    EXPECT_EQ(personNamed(after, "mem_es_nuria")["state"], "in");
    EXPECT_EQ(personNamed(after, "mem_es_lucia")["state"], "in");
    // The same action a second time: the first call ended the break, so there is none left to end.
    EXPECT_EQ(team::clockRefusal(clock("mem_es_lucia", "1234", "break_end"), true, "es")->text,
              i18n::translate("es", "team.err.NOT_ON_BREAK"));
}

TEST_F(TeamServerTest, TimeEntriesOfAPeriodWithOpenAndManualShifts) {
    Engine& e = start();
    EngineLink link(e);
    const QDate today = QDate::currentDate();
    // The period goes out as ISO dates, from 40 days ago to today.
    const Json answer = test::runTask(link.call(link.api().timeEntries(
        {{"from", today.addDays(-40).toString(Qt::ISODate).toStdString()}, {"to", today.toString(Qt::ISODate).toStdString()}})));
    EXPECT_EQ(answer["can_manage"], true);
    const Json& entries = answer["entries"];
    // Stops on a short list, because the flags and names gathered below need enough entries to
    // mean something.
    ASSERT_GT(entries.size(), 20u);
    std::set<std::string> names;
    bool missing = false, manual = false;
    for (const Json& entry : entries) {
        names.insert(entry["name"].get<std::string>());
        // The flag keeps its value once set, so a single entry without a clock-out is enough,
        // wherever it stands in the list.
        missing = missing || entry["missing_out"] == true;
        manual = manual || entry["source"] == "manual";
    }
    EXPECT_GE(names.size(), 3u);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(manual);
    // The period's two ends are already date texts, so they go into the query without formatting.
    const team::Period week = team::period(QStringLiteral("week"), today);
    const Json thisWeek = test::runTask(link.call(link.api().timeEntries({{"from", week.from.toStdString()}, {"to", week.to.toStdString()}})));
    // The first ten characters of the timestamp are its date, as yyyy-MM-dd. Such texts sort like
    // the dates they stand for, so "2026-03-09" is not less than "2026-03-02". A week without
    // entries passes as well.
    for (const Json& entry : thisWeek["entries"]) EXPECT_GE(QString::fromStdString(entry["clock_in_at"].get<std::string>()).left(10), week.from);
}

TEST_F(TeamServerTest, EachPersonsHoursAreTheirOwn) {
    Engine& e = start();
    EngineLink link(e);
    const QDate today = QDate::currentDate();
    const Json answer = test::runTask(link.call(link.api().timeEntries(
        {{"from", today.addDays(-40).toString(Qt::ISODate).toStdString()}, {"to", today.toString(Qt::ISODate).toStdString()}})));
    const std::vector<team::PersonHours> people = team::personHours(answer["entries"]);
    ASSERT_GE(people.size(), 3u);
    // The set drops equal texts. With three people of whom two showed the same hours it would hold
    // 2 against 3, which is how hours added to the wrong person or shared by all would show. The
    // check needs demo people whose totals differ.
    std::set<QString> worked;
    for (const team::PersonHours& p : people) worked.insert(p.worked);
    EXPECT_EQ(worked.size(), people.size());
}

TEST_F(TeamServerTest, LastYearsHolidaysAndRequestsThatStayApart) {
    Engine& e = start();
    EngineLink link(e);
    const int year = QDate::currentDate().year();
    const Json last = test::runTask(link.call(link.api().absences(year - 1)));
    EXPECT_EQ(last["year"], year - 1);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(last["ausencias"].empty());
    for (const Json& a : last["ausencias"]) {
        // The first four characters of an ISO date are its year, so an absence that starts in
        // another year is caught here.
        EXPECT_EQ(a["desde"].get<std::string>().substr(0, 4), std::to_string(year - 1));
        EXPECT_EQ(a["status"], "approved");
    }
    // Two requests one right after the other are two records.
    const std::string y = std::to_string(year);
    // This helper does not catch: a refused request throws out of runTask and fails the test,
    // since both requests must be accepted.
    const auto request = [&](const char* member, const std::string& day) {
        return test::runTask(link.call(link.api().requestAbsence(
            {{"member_id", member}, {"tipo", "permiso"}, {"desde", day}, {"hasta", day}, {"nota", nullptr}})));
    };
    const Json first = request("mem_es_javier", y + "-11-03");
    const Json second = request("mem_es_nuria", y + "-11-03");
    EXPECT_NE(first["id"], second["id"]);
    const Json now = test::runTask(link.call(link.api().absences(year)));
    int kept = 0;
    // The conditional binds looser than the two comparisons joined by ||, so the whole test picks
    // 1 or 0 and that is added.
    for (const Json& a : now["ausencias"]) kept += a["id"] == first["id"] || a["id"] == second["id"] ? 1 : 0;
    // Fewer than 2 would mean that one request replaced the other, more than 2 that one was stored
    // twice.
    EXPECT_EQ(kept, 2);
}

TEST_F(TeamServerTest, AbsencesInEveryStateRequestsAndDecisionsUnderTheirRights) {
    Engine& e = start();
    EngineLink link(e);
    const int year = QDate::currentDate().year();
    const Json answer = test::runTask(link.call(link.api().absences(year)));
    EXPECT_EQ(answer["can_manage"], true);
    std::set<std::string> states;
    std::string pending;
    for (const Json& a : answer["ausencias"]) {
        states.insert(a["status"].get<std::string>());
        // Keeps the id of the first pending absence, which the decisions at the end of the test
        // are made on.
        if (a["status"] == "pending" && pending.empty()) pending = a["id"].get<std::string>();
    }
    EXPECT_EQ(states, (std::set<std::string>{"approved", "pending", "rejected", "cancelled"}));
    EXPECT_FALSE(answer["saldos"].empty());

    const std::string y = std::to_string(year);
    // Gives the failure back, so the accepted request and the two refused ones are read in the
    // same way.
    const auto request = [&](const std::string& from, const std::string& to) {
        return failureOf(link, link.api().requestAbsence({{"member_id", "mem_es_javier"}, {"tipo", "vacaciones"},
                                                          {"desde", from}, {"hasta", to}, {"nota", nullptr}}));
    };
    // The end lies a week before the start, so the order of the dates is what is refused.
    EXPECT_EQ(team::absenceRefusal(request(y + "-08-10", y + "-08-03"), false)->key, "team.err.absence_order");
    // This one is accepted and stays on the server, and the next request needs it there.
    EXPECT_EQ(request(y + "-08-03", y + "-08-10"), nullptr);
    // 5 to 6 August lies inside the 3 to 10 August just requested for the same person.
    EXPECT_EQ(team::absenceRefusal(request(y + "-08-05", y + "-08-06"), false)->key, "team.err.absence_overlap");

    // Approving once works; again, the absence has changed: reload.
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(failureOf(link, link.api().decideAbsence(pending, "aprobar", "")), nullptr);
    // The opposite decision on an absence that is no longer pending: the refusal tells the caller
    // to read the list again.
    const auto stale = team::absenceRefusal(failureOf(link, link.api().decideAbsence(pending, "rechazar", "")), true);
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->key, "team.err.absence_stale");
    EXPECT_TRUE(stale->reload);
    // An id that does not exist has its own message, apart from that of an absence decided in the
    // meantime.
    EXPECT_EQ(team::absenceRefusal(failureOf(link, link.api().decideAbsence("abs_none", "aprobar", "")), true)->key,
              "team.err.absence_gone");
}

TEST_F(TeamServerTest, SomeoneWithoutTheTeamRightMayNotDecide) {
    // Signs in with another account than the tests above, one that the server answers with
    // can_manage false.
    Engine& e = start("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    EngineLink link(e);
    const Json answer = test::runTask(link.call(link.api().absences(QDate::currentDate().year())));
    EXPECT_EQ(answer["can_manage"], false);
    // The list holds the signed-in person's own absences and nobody else's. An empty list passes
    // too.
    for (const Json& a : answer["ausencias"]) EXPECT_EQ(a["member_id"], answer["me"]);
    // The decision goes straight through the link with no view in between to hide a button, so the
    // refusal comes from the call itself.
    const auto refused = team::absenceRefusal(failureOf(link, link.api().decideAbsence("abs_mem_es_javier_0", "aprobar", "")), true);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->key, "team.err.absence_forbidden");
}

}  // namespace
