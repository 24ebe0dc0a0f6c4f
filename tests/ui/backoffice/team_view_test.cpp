// The team view against the demo server: who is working now and clocking
// with a PIN (digits only, the refusals of a wrong PIN and of a state changed
// by another till), the hours of a period with their cards, the rights that
// shape the view, and offline. Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "backoffice/team/team.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "ui/backoffice/team/team_view.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/theme.h"

namespace {

// Builds the rights from the levels alone, with is_owner false so that ownership adds nothing to
// what a test gives. The levels are taken by value and moved into the member.
OperatorRights rightsWith(Json levels) {
    return OperatorRights::fromMember(Json{{"member_id", "m"}, {"levels", std::move(levels)}, {"is_owner", false}});
}

// With these two levels the view shows the tab for clocking and the panel link. The test with
// "tpv" at "view" alone shows neither.
const OperatorRights kClockAndManage = rightsWith({{"tpv", "edit"}, {"equipo", "view"}});

// The tests declare engine, link and view in that order. Locals are destroyed in reverse, so the
// view goes before the link and the engine it holds on to.
class TeamViewTest : public ::testing::Test, public test::DemoBackoffice {};

// isVisibleTo looks at the hidden flags from the widget up to the view, so a widget inside a
// hidden tab counts as not visible, whatever the state of the window around it.
bool visible(const QWidget& view, const char* name) {
    return test::child<QWidget>(view, name)->isVisibleTo(&view);
}

// Reads the list the view holds at this moment, not the server. Before the list has come, or for
// an unknown member, the text is empty, so a wait on a certain state goes on waiting.
QString stateOf(const TeamView& view, const QString& member) {
    for (const Json& p : view.people())
        if (p["member_id"] == member.toStdString()) return QString::fromStdString(p["state"].get<std::string>());
    return {};
}

// Presses the painted button of `action` in the row of `member`.
void press(TeamView& view, const QString& member, const QString& action) {
    // The ASSERT lines leave this helper and not the test that called it, which is also why it
    // must return void. After a failed press the test goes on to its next line.
    const int row = view.peopleModel()->rowOf(member);
    ASSERT_GE(row, 0) << member.toStdString();
    const QRect button = view.actionRect(row, action);
    // An empty rectangle means that this action is not painted in the person's row, for example
    // "in" for somebody already working.
    ASSERT_FALSE(button.isEmpty()) << action.toStdString();
    // The buttons are painted inside the table and are not widgets, so the click goes to the
    // viewport at the middle of the painted rectangle.
    QTest::mouseClick(test::child<QTableView>(view, "teamPeople")->viewport(), Qt::LeftButton, {}, button.center());
}

TEST_F(TeamViewTest, WhoIsWorkingAndClockingInWithADigitsOnlyPin) {
    Engine& e = start();
    EngineLink link(e);
    TeamView view(e, link);
    view.setRights(kClockAndManage);
    view.resize(1366, 800);
    view.show();
    // No event loop has run since show(), so the answer cannot have been taken in yet and the card
    // still has its dash.
    EXPECT_EQ(test::shownText(view, "teamWorkingValue"), "—");
    ASSERT_TRUE(test::waitUntil([&] { return view.people().is_array(); }));
    // A copy of the figures before anyone is clocked. The check after clocking in compares against
    // working + 1, so it must not be computed again later.
    const team::Today today = team::today(view.people());
    EXPECT_EQ(test::shownText(view, "teamWorkingValue"), QString::number(today.working));
    EXPECT_EQ(test::shownText(view, "teamWorkingNote"), i18n::t("team.of", {{"n", QString::number(today.people)}}));
    EXPECT_EQ(test::shownText(view, "teamHoursTodayValue"), i18n::leftToRightRun(team::durationText(today.minutes)));
    EXPECT_TRUE(visible(view, "teamTabs"));
    EXPECT_TRUE(visible(view, "teamNow"));

    // The buttons follow each state; a person without a PIN has the note.
    team::PeopleModel& people = *view.peopleModel();
    // Asks the model for the actions the row offers, in their order, without going through the
    // painting.
    const auto actions = [&](const char* member) {
        return people.index(people.rowOf(member), team::PeopleModel::Clock).data(team::PeopleModel::ActionsRole).toStringList();
    };
    // Someone working may start a break or leave, someone on a break may end it, and someone who
    // is out may come in.
    EXPECT_EQ(actions("mem_es_javier"), QStringList({"break_start", "out"}));
    EXPECT_EQ(actions("mem_es_lucia"), QStringList({"break_end"}));
    EXPECT_EQ(actions("mem_es_nuria"), QStringList({"in"}));
    // Without a PIN there is nothing to confirm an action with, so no button is offered and the
    // cell carries the note instead.
    EXPECT_TRUE(actions("mem_es_account").isEmpty());
    EXPECT_EQ(people.index(people.rowOf("mem_es_account"), team::PeopleModel::Clock).data().toString(), i18n::t("team.no_pin"));
    EXPECT_EQ(people.index(people.rowOf("mem_es_nuria"), team::PeopleModel::State).data().toString(), i18n::t("team.out"));

    press(view, "mem_es_nuria", "in");
    // The form's widgets are looked up after the press, because they exist while the form is open:
    // once it closes, findChild gives nullptr for them.
    auto* pin = test::child<QLineEdit>(view, "teamPin");
    auto* ok = test::child<QPushButton>(view, "teamPinOk");
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pin->accessibleName(), i18n::t("team.pin"));
    EXPECT_EQ(test::shownText(view, "teamPinAction"), i18n::t("team.action.in"));
    // The letter is dropped while typing, so four keys leave the three digits 135.
    QTest::keyClicks(pin, "13a5");
    EXPECT_EQ(pin->text(), "135");
    // Three digits are too few, so the button stays disabled, and Return has to respect the same
    // limit as the button.
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClick(pin, Qt::Key_Return);  // three digits send nothing
    // The fourth digit makes 1357, which enables the button and lets Return send it.
    QTest::keyClicks(pin, "7");
    EXPECT_TRUE(ok->isEnabled());
    // Return is the second way to send. If the earlier Return had sent 135, the refusal would show
    // up in place of the success awaited below.
    QTest::keyClick(pin, Qt::Key_Return);
    const QString nuria = people.name(people.rowOf("mem_es_nuria"));
    // Waits on the list and not on the message, so the new state has been read back from the
    // server before the checks that follow.
    ASSERT_TRUE(test::waitUntil([&] { return stateOf(view, "mem_es_nuria") == "in"; }));
    EXPECT_EQ(test::shownText(view, "teamDone"), i18n::t("team.done.in", {{"name", nuria}}));
    // The form may go a little after the list is updated, so this waits instead of looking once.
    EXPECT_TRUE(test::waitUntil([&] { return view.findChild<QLineEdit*>("teamPin") == nullptr; }));
    // Nuria was out before and is in now, so the count grows by exactly one.
    EXPECT_EQ(test::shownText(view, "teamWorkingValue"), QString::number(today.working + 1));
    test::screenshot(view, "team-now-es-1366");

    // A new action clears the message of the last one; cancel closes the form.
    press(view, "mem_es_nuria", "break_start");
    EXPECT_FALSE(visible(view, "teamDone"));
    // Cancelling leaves the break unstarted; the form is what goes away.
    test::child<QPushButton>(view, "teamPinCancel")->click();
    EXPECT_TRUE(test::waitUntil([&] { return view.findChild<QLineEdit*>("teamPin") == nullptr; }));
}

TEST_F(TeamViewTest, AWrongPinAndAPersonClockedInByAnotherTill) {
    Engine& e = start();
    EngineLink link(e);
    TeamView view(e, link);
    view.setRights(kClockAndManage);
    view.resize(1024, 640);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.people().is_array(); }));

    press(view, "mem_es_nuria", "in");
    // Four digits, so the form accepts them and the refusal has to come from the server.
    QTest::keyClicks(test::child<QLineEdit>(view, "teamPin"), "0000");
    test::child<QPushButton>(view, "teamPinOk")->click();
    // Waits for any text, which is enough here because no error has been shown before.
    ASSERT_TRUE(test::waitUntil([&] { return !test::shownText(view, "teamNowError").isEmpty(); }));
    EXPECT_EQ(test::shownText(view, "teamNowError"), i18n::t("team.err.PIN_WRONG", {{"n", "4"}}));
    // The form stays open for another try, and the PIN typed is never shown.
    auto* pin = test::child<QLineEdit>(view, "teamPin");
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    // The error is built from the refusal and must not repeat what was typed.
    EXPECT_FALSE(test::shownText(view, "teamNowError").contains("0000"));

    // Meanwhile another till clocks her in: the form closes and the list is read again.
    test::runTask(link.call(link.api().clock({{"member_id", "mem_es_nuria"}, {"pin", "1357"}, {"action", "in"}})));
    // Cleared first, so that what is sent is 1357 and not digits added to the wrong PIN.
    pin->clear();
    QTest::keyClicks(pin, "1357");
    test::child<QPushButton>(view, "teamPinOk")->click();
    // Waits for this exact text. The message about the wrong PIN may still be standing, so a wait
    // for any text could end at once.
    ASSERT_TRUE(test::waitUntil([&] { return test::shownText(view, "teamNowError") == i18n::t("team.err.ALREADY_IN"); }));
    // The view asked for nothing but a refused "in", so the new state can come only from reading
    // the list again.
    ASSERT_TRUE(test::waitUntil([&] { return stateOf(view, "mem_es_nuria") == "in"; }));
    EXPECT_TRUE(test::waitUntil([&] { return view.findChild<QLineEdit*>("teamPin") == nullptr; }));
    // She is in, but through the other till: this view must not claim the success as its own.
    EXPECT_FALSE(visible(view, "teamDone"));
}

TEST_F(TeamViewTest, TheHoursOfAPeriodWithTheirCards) {
    Engine& e = start();
    EngineLink link(e);
    TeamView view(e, link);
    view.setRights(kClockAndManage);
    view.resize(1366, 800);
    view.show();
    test::child<QPushButton>(view, "teamTabHours")->click();
    auto* period = test::child<QComboBox>(view, "teamPeriod");
    EXPECT_EQ(period->accessibleName(), i18n::t("inv.period"));
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user. The
    // signal is therefore emitted by hand, and without it the view would not hear of the new
    // period.
    period->setCurrentIndex(2);
    emit period->activated(2);
    // Checked before the event loop runs again, so the note has to be set as part of choosing the
    // period.
    EXPECT_EQ(test::shownText(view, "teamEntriesNote"), i18n::t("inv.loading"));
    ASSERT_TRUE(test::waitUntil([&] { return view.entries().is_object(); }));
    const Json& entries = view.entries()["entries"];
    ASSERT_FALSE(entries.empty());
    // Computed here with the same function and today's date, so the test holds in whichever month
    // it runs.
    const team::Period lastMonth = team::period("last_month", QDate::currentDate());
    for (const Json& entry : entries) {
        const QString day = QString::fromStdString(entry["clock_in_at"].get<std::string>()).left(10);
        // Both ends belong to the period: an entry on the first or the last day of the month
        // passes.
        EXPECT_GE(day, lastMonth.from);
        EXPECT_LE(day, lastMonth.to);
    }
    // Everyone's hours: the person column shows, one card per person.
    EXPECT_FALSE(visible(view, "teamOnlyMine"));
    EXPECT_FALSE(test::child<QTableView>(view, "teamEntries")->isColumnHidden(team::EntriesModel::Person));
    // The same grouping as the cards, in the same order, so cards[0] is compared with the first
    // card and cards[1] with the second.
    const std::vector<team::PersonHours> cards = team::personHours(entries);
    // The second card is read below, so at least two people are needed.
    ASSERT_GE(cards.size(), 2u);
    EXPECT_EQ(test::shownText(view, "teamPerson0Caption"), cards[0].name);
    EXPECT_EQ(test::shownText(view, "teamPerson0Value"), i18n::leftToRightRun(cards[0].worked));
    EXPECT_EQ(test::shownText(view, "teamPerson1Note"), i18n::t("team.days", {{"n", QString::number(cards[1].days)}}));
    // One row for each entry, with no extra rows for people or days.
    EXPECT_EQ(view.entriesModel()->rowCount(), static_cast<int>(entries.size()));
    EXPECT_EQ(test::shownText(view, "teamHoursHint"), i18n::t("team.hours_hint"));
    test::screenshot(view, "team-hours-es-1366");
}

// Another person taking the till must not find the hours the previous one
// was allowed to see: the list goes at once and is read again for them.
TEST_F(TeamViewTest, AnotherPersonAtTheTillDoesNotSeeThePreviousPersonsHours) {
    Engine& e = start();
    EngineLink link(e);
    TeamView view(e, link);
    view.setRights(kClockAndManage);
    view.resize(1366, 800);
    view.show();
    test::child<QPushButton>(view, "teamTabHours")->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.entries().is_object(); }));
    // There must be rows to lose, or the check for an empty list after the change would prove
    // nothing.
    ASSERT_GT(view.entriesModel()->rowCount(), 0);

    // Another member_id and lower levels, as when a second person signs in at the same till.
    view.setRights(OperatorRights::fromMember(
        Json{{"member_id", "otra"}, {"levels", {{"tpv", "view"}}}, {"is_owner", false}}));
    // Nothing waits between setRights and these checks, so the hours must be gone by the time
    // setRights returns. If they went with the next answer, the new person could read them in
    // between.
    EXPECT_TRUE(view.entries().is_null());
    EXPECT_EQ(view.entriesModel()->rowCount(), 0);
    EXPECT_FALSE(visible(view, "teamEntries"));
    EXPECT_EQ(test::shownText(view, "teamEntriesNote"), i18n::t("inv.loading"));
    // The list comes back through a new request made for the new person, without anyone pressing
    // anything.
    EXPECT_TRUE(test::waitUntil([&] { return view.entries().is_object(); }));
}

TEST_F(TeamViewTest, RightsShapeTheViewAndOfflineOnlySaysSo) {
    Engine& e = start("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    EngineLink link(e);
    TeamView view(e, link);
    // Someone who may not clock others: no "now" tab, the view opens on the hours.
    view.setRights(rightsWith({{"tpv", "view"}}));
    view.resize(1024, 640);
    view.show();
    EXPECT_FALSE(visible(view, "teamTabNow"));
    EXPECT_TRUE(visible(view, "teamTabHours"));
    EXPECT_TRUE(visible(view, "teamTabHolidays"));
    // The hours tab is also the chosen one, so the view does not open on a tab that is hidden.
    EXPECT_TRUE(test::child<QPushButton>(view, "teamTabHours")->isChecked());
    EXPECT_TRUE(visible(view, "teamHours"));
    EXPECT_FALSE(visible(view, "teamPanel"));
    ASSERT_TRUE(test::waitUntil([&] { return view.entries().is_object(); }));
    // By now the hours have come and the list of people is still null: without the right to clock
    // others it has not been loaded.
    EXPECT_TRUE(view.people().is_null());
    // The server shows a cashier only their own hours.
    EXPECT_TRUE(visible(view, "teamOnlyMine"));
    EXPECT_EQ(test::shownText(view, "teamOnlyMine"), i18n::t("team.only_mine"));
    // Every row would carry the same name here, so the column is hidden.
    EXPECT_TRUE(test::child<QTableView>(view, "teamEntries")->isColumnHidden(team::EntriesModel::Person));

    // With the team right the panel link shows; offline it waits, and the tabs only say so.
    view.setRights(kClockAndManage);
    // Raising the rights on a view already open is enough to load the people. It must not need to
    // be shown again.
    ASSERT_TRUE(test::waitUntil([&] { return view.people().is_array(); }));
    EXPECT_TRUE(visible(view, "teamTabNow"));
    EXPECT_TRUE(visible(view, "teamNow"));
    // The spy is attached before the click, since it counts only the signals sent after it was
    // made.
    QSignalSpy panel(&view, &TeamView::panelRequested);
    test::child<QPushButton>(view, "teamPanel")->click();
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel.at(0).at(0).toString(), "equipo");
    // The checks below follow without any wait, so the view has to react while patch is running.
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_TRUE(visible(view, "teamOffline"));
    EXPECT_EQ(test::shownText(view, "teamOffline"), i18n::t("team.offline"));
    EXPECT_FALSE(test::child<QPushButton>(view, "teamPanel")->isEnabled());
    // The people were loaded before, yet the list is hidden: who is working changes, and an old
    // list could mislead.
    EXPECT_FALSE(visible(view, "teamPeople"));
    EXPECT_EQ(test::shownText(view, "teamPeopleNote"), i18n::t("team.offline"));
    test::child<QPushButton>(view, "teamTabHours")->click();
    EXPECT_FALSE(visible(view, "teamEntries"));
    EXPECT_EQ(test::shownText(view, "teamEntriesNote"), i18n::t("team.offline"));
    // Back online, both lists are read again.
    e.patch([](EngineState& s) { s.online = true; });
    // Waits for the table itself, which stays hidden until the connection is back and there are
    // hours to show.
    ASSERT_TRUE(test::waitUntil([&] { return visible(view, "teamEntries"); }));
    test::child<QPushButton>(view, "teamTabNow")->click();
    ASSERT_TRUE(test::waitUntil([&] { return visible(view, "teamPeople"); }));
}

TEST_F(TeamViewTest, Screens) {
    Engine& e = start();
    // The lambda runs again for the screens the helper goes through, with a new frame each time.
    // An ASSERT inside it ends that one run and not the whole test.
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        TillFrame frame(e);
        frame.resize(size);
        frame.show();
        // The frame learns the rights by itself here, unlike the tests above that call setRights,
        // and showView needs them to be known.
        ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        ASSERT_TRUE(frame.showView(QStringLiteral("equipo")));
        auto& view = *test::child<TeamView>(frame, "view_equipo");
        // Both lists are awaited together, because the pictures and the measuring below go through
        // both tabs.
        ASSERT_TRUE(test::waitUntil([&] { return view.people().is_array() && view.entries().is_object(); }));
        press(view, "mem_es_nuria", "in");
        test::screenshot(frame, QStringLiteral("team-now-%1-%2").arg(lang).arg(size.width()));
        // The form is closed before the tab changes, so it does not stay open behind the picture
        // of the hours.
        test::child<QPushButton>(view, "teamPinCancel")->click();
        test::child<QPushButton>(view, "teamTabHours")->click();
        test::screenshot(frame, QStringLiteral("team-hours-%1-%2").arg(lang).arg(size.width()));
        // Every name, time and duration of the entries shows whole: the
        // painting cuts a name short of its column and lets a figure overflow.
        auto* entries = test::child<QTableView>(view, "teamEntries");
        // Lets the layout that follows the tab change run, so the column widths read below are the
        // final ones.
        QCoreApplication::processEvents();
        QFont small = entries->font();
        // The detail beside a text is measured in the small note size, and the text itself in the
        // table's own font.
        small.setPixelSize(theme::kNotePx);
        const QAbstractItemModel* model = entries->model();
        ASSERT_GT(model->rowCount(), 0);
        for (int row = 0; row < model->rowCount(); ++row) {
            for (const int column : {team::EntriesModel::Day, team::EntriesModel::Person, team::EntriesModel::In,
                                     team::EntriesModel::Breaks, team::EntriesModel::Worked}) {
                const QModelIndex cell = model->index(row, column);
                QFont font = entries->font();
                // The worked time is measured in a heavier weight, which is wider. Measured in the
                // plain font, a figure that overflows could pass.
                if (column == team::EntriesModel::Worked) font.setWeight(QFont::DemiBold);
                const QString detail = cell.data(team::EntriesModel::DetailRole).toString();
                // The room needed is the text plus, when there is a detail, the separator and the
                // detail in the small font. A cell without detail counts nothing for the
                // separator.
                const int needed = QFontMetrics(font).horizontalAdvance(cell.data().toString()) +
                                   (detail.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(QStringLiteral(" · ") + detail));
                // The column loses kSpace12 on both sides. A text exactly as wide as what remains
                // still fits.
                EXPECT_LE(needed, entries->columnWidth(column) - 2 * theme::kSpace12)
                    << cell.data().toString().toStdString() << " " << detail.toStdString();
            }
        }
    });
}

}  // namespace
