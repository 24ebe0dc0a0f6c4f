// The team view's holidays tab against the demo server: a cashier asking for
// holidays and taking back their own request, the form's checks and the
// server's refusals, a manager approving and rejecting (and a decision on an
// absence changed elsewhere), the year choice, and offline. Set
// QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>

#include "backoffice/team/absences.h"
#include "backoffice/team/team.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "ui/backoffice/team/holidays_tab.h"
#include "ui/backoffice/team/team_view.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/language.h"

namespace {

// These levels reach the view through setRights(), apart from the account that start() signs in,
// so a test has to choose both to match. What the server allows, `can_manage` in its answer, does
// not come from here. `is_owner` stays false, so the member is described by its levels alone.
OperatorRights rightsWith(Json levels) {
    return OperatorRights::fromMember(Json{{"member_id", "m"}, {"levels", std::move(levels)}, {"is_owner", false}});
}

// Each test calls start() first, then builds the EngineLink, then the view, and only then open().
// As locals they are destroyed in reverse, so the view goes before the link and engine it was
// built on.
class TeamHolidaysTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    // The view on its holidays tab, with the year's answer in hand.
    HolidaysTab& open(TeamView& view, const OperatorRights& rights, QSize size = QSize(1366, 800)) {
        view.setRights(rights);
        view.resize(size);
        view.show();
        test::child<QPushButton>(view, "teamTabHolidays")->click();
        // The pointer from holidays() is used without a check, so the tab's button has to be
        // clicked before this line.
        HolidaysTab& tab = *view.holidays();
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a reference cannot do. After a timeout the test therefore goes on, with an
        // answer that is not an object.
        EXPECT_TRUE(test::waitUntil([&] { return tab.answer().is_object(); }));
        return tab;
    }
};

bool visible(const QWidget& view, const char* name) {
    // isVisibleTo() counts a hidden parent between the widget and the view, but does not depend on
    // the view's own window being on screen.
    return test::child<QWidget>(view, name)->isVisibleTo(&view);
}

// Expects an answer that is already an object with an `ausencias` list. The absence is returned as
// a copy, so it stays usable when the tab takes a newer answer; an unknown id gives a null Json,
// which callers tell apart with is_object().
Json absenceWithId(const Json& answer, const std::string& id) {
    for (const Json& a : answer["ausencias"])
        if (a["id"] == id) return a;
    return nullptr;
}

// An id that is not in the list gives an empty string, which equals no status, so a waitUntil() on
// a status simply keeps waiting.
std::string statusOf(const HolidaysTab& tab, const std::string& id) {
    const Json a = absenceWithId(tab.answer(), id);
    return a.is_object() ? a["status"].get<std::string>() : std::string();
}

// Presses the painted button of `action` on the row of absence `id`.
void press(HolidaysTab& tab, const QString& id, const QString& action) {
    // The buttons are painted in the table and are no widgets of their own, so there is nothing to
    // click(). The tab gives the rectangle, and the mouse event goes to the viewport of the table
    // that carries this action.
    const QRect button = tab.buttonRect(id, action);
    // An empty rectangle means the row does not offer the action. The ASSERT leaves only press(),
    // not the calling test, which then usually fails at its next wait.
    ASSERT_FALSE(button.isEmpty()) << id.toStdString() << " " << action.toStdString();
    QTest::mouseClick(tab.tableOf(action)->viewport(), Qt::LeftButton, {}, button.center());
}

// Fills the open form with the two days (the end first, so the start's
// minimum cannot move it) and a note.
void fillForm(QWidget& view, const QDate& from, const QDate& to, const QString& note = {}) {
    auto* start = test::child<QDateEdit>(view, "teamFormFrom");
    auto* end = test::child<QDateEdit>(view, "teamFormTo");
    // The end is set twice because the start is its minimum. With the start on 12 October, asking
    // for 6 to 10 September first leaves the end at 12 October; moving the start to 6 September
    // lowers the minimum, and the second call can then set the 10th.
    end->setDate(to);
    start->setDate(from);
    end->setDate(to);
    test::child<QPlainTextEdit>(view, "teamFormNotes")->setPlainText(note);
}

const QString kCaja = QStringLiteral("caja.madrid@demo.quelvo.test");

TEST_F(TeamHolidaysTest, ACashierAsksForHolidaysAndTakesBackTheirOwnRequest) {
    Engine& e = start(kCaja.toStdString(), "Demo-caja-2026");
    EngineLink link(e);
    TeamView view(e, link);
    HolidaysTab& tab = open(view, rightsWith({{"tpv", "edit"}}));
    const Json& answer = tab.answer();
    // The server decides this from the account signed in. The checks below hold only for someone
    // who cannot manage, so the test stops here otherwise.
    ASSERT_EQ(answer["can_manage"], false);
    EXPECT_EQ(answer["year"], QDate::currentDate().year());
    auto* year = test::child<QComboBox>(view, "teamYear");
    EXPECT_EQ(year->accessibleName(), i18n::t("team.year"));

    // One's own balance in three cards; no manager's lists.
    const Json mine = team::myBalance(answer);
    ASSERT_TRUE(mine.is_object());
    EXPECT_TRUE(visible(view, "teamBalanceCards"));
    // The expected text goes through the same wrapper as the label's. QString::number() writes a
    // whole double without decimals, so 5.0 reads "5" and 2.5 reads "2.5".
    EXPECT_EQ(test::shownText(view, "teamLeftValue"), i18n::leftToRightRun(QString::number(mine["quedan"].get<double>())));
    // The 22 days are written out and not read from the answer, so this line depends on the
    // allowance the demo gives this cashier.
    EXPECT_EQ(test::shownText(view, "teamLeftNote"), i18n::t("team.of_days", {{"n", "22"}}));
    EXPECT_EQ(test::shownText(view, "teamUsedNote"), i18n::t("team.workdays"));
    EXPECT_FALSE(visible(view, "teamToApprove"));
    EXPECT_FALSE(visible(view, "teamBalances"));
    ASSERT_EQ(tab.absencesModel()->rowCount(), static_cast<int>(answer["ausencias"].size()));
    // One's own absences: no name in the rows.
    const QString name = QString::fromStdString(answer["ausencias"][0]["name"].get<std::string>());
    // For a manager the second line starts with the person's name, as the manager's test checks;
    // here the same role must not contain it.
    EXPECT_FALSE(tab.absencesModel()->index(0, team::AbsencesModel::Kind).data(team::AbsenceRoles::SecondLineRole).toString().contains(name));

    // The form: no choice of person, the request's own texts, both days today.
    auto* add = test::child<QPushButton>(view, "teamAddAbsence");
    EXPECT_EQ(add->text(), i18n::t("team.ask_holidays"));
    add->click();
    ASSERT_TRUE(tab.formOpen());
    EXPECT_EQ(test::shownText(view, "teamFormTitle"), i18n::t("team.ask_holidays"));
    EXPECT_FALSE(visible(view, "teamFormPerson"));
    EXPECT_EQ(test::shownText(view, "teamFormHint"), i18n::t("team.form_hint"));
    auto* send = test::child<QPushButton>(view, "teamFormSend");
    EXPECT_EQ(send->text(), i18n::t("team.send"));
    EXPECT_EQ(test::child<QDateEdit>(view, "teamFormFrom")->date(), QDate::currentDate());
    EXPECT_EQ(test::child<QDateEdit>(view, "teamFormTo")->date(), QDate::currentDate());
    // The test never touches the kind, so the request below is sent with this preselected one.
    EXPECT_EQ(test::child<QComboBox>(view, "teamFormKind")->currentData().toString(), "vacaciones");
    EXPECT_EQ(test::child<QPushButton>(view, "teamFormClose")->accessibleName(), i18n::t("inv.close"));

    const int y = QDate::currentDate().year();
    // Five days in a row hold at least three weekdays whatever the year, so the waiting balance
    // has to grow. The spaces around the note are there to see them trimmed.
    fillForm(view, QDate(y, 9, 6), QDate(y, 9, 10), QStringLiteral("  Viaje  "));
    // Taken from `mine`, the balance held before anything is sent; it is compared again after the
    // request is taken back.
    const double waitingBefore = mine["pendientes"].get<double>();
    send->click();
    ASSERT_TRUE(test::waitUntil([&] { return !tab.formOpen(); }));
    // A wait of its own, because the form closing does not show that the list has been read again.
    // Without it the search below could run over the old answer, where the new absence is missing.
    ASSERT_TRUE(test::waitUntil([&] { return team::myBalance(tab.answer())["pendientes"].get<double>() > waitingBefore; }));
    std::string made;
    // The server gives the id, so the new absence is recognised by its first day. This needs no
    // other absence in the list to start on 6 September.
    for (const Json& a : tab.answer()["ausencias"])
        if (a["desde"] == QDate(y, 9, 6).toString(Qt::ISODate).toStdString()) made = a["id"].get<std::string>();
    ASSERT_FALSE(made.empty());
    const Json request = absenceWithId(tab.answer(), made);
    EXPECT_EQ(request["status"], "pending");
    EXPECT_EQ(request["nota"], "Viaje");  // trimmed
    EXPECT_EQ(test::shownText(view, "teamWaitingValue"),
              i18n::leftToRightRun(QString::number(team::myBalance(tab.answer())["pendientes"].get<double>())));

    // Only one's own pending requests can be taken back; the others' rows have no button.
    for (int row = 0; row < tab.absencesModel()->rowCount(); ++row) {
        const Json a = absenceWithId(tab.answer(), tab.absencesModel()->idAt(row).toStdString());
        // The role gives the names of the actions painted in that cell; an empty list means no
        // button.
        const bool offered = !tab.absencesModel()->index(row, team::AbsencesModel::Cancel)
                                  .data(team::AbsenceRoles::ActionsRole).toStringList().isEmpty();
        // Compared in both directions: one's own pending row must have the button, and a row that
        // is approved or belongs to another must not. Checking only for the presence of buttons
        // would miss one too many.
        EXPECT_EQ(offered, a["status"] == "pending" && a["member_id"] == tab.answer()["me"]) << a.dump();
    }
    test::screenshot(view, "team-holidays-cashier-es-1366");
    press(tab, QString::fromStdString(made), "cancelar");
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(tab, made) == "cancelled"; }));
    // A request taken back is not removed: its row stays in the list and only its status changes.
    EXPECT_EQ(tab.absencesModel()->index(tab.absencesModel()->rowOf(QString::fromStdString(made)), team::AbsencesModel::Status)
                  .data().toString(),
              i18n::t("team.status.cancelled"));
    // No second wait is needed, since status and balance are read from the same answer.
    EXPECT_DOUBLE_EQ(team::myBalance(tab.answer())["pendientes"].get<double>(), waitingBefore);
}

TEST_F(TeamHolidaysTest, TheFormsChecksAndTheServersRefusals) {
    Engine& e = start(kCaja.toStdString(), "Demo-caja-2026");
    EngineLink link(e);
    TeamView view(e, link);
    HolidaysTab& tab = open(view, rightsWith({{"tpv", "edit"}}), QSize(1024, 640));
    test::child<QPushButton>(view, "teamAddAbsence")->click();
    auto* send = test::child<QPushButton>(view, "teamFormSend");
    auto* from = test::child<QDateEdit>(view, "teamFormFrom");
    auto* to = test::child<QDateEdit>(view, "teamFormTo");
    const int y = QDate::currentDate().year();

    // The end can never be set before the start: it follows the start forward.
    fillForm(view, QDate(y, 10, 4), QDate(y, 10, 8));
    // The end stood on 8 October, before the new start, so it is pushed to the 12th.
    from->setDate(QDate(y, 10, 12));
    EXPECT_EQ(to->date(), QDate(y, 10, 12));
    // 1 October lies below the minimum the start has set, so the field stays on the 12th and the
    // form still holds a valid range.
    to->setDate(QDate(y, 10, 1));
    EXPECT_EQ(to->date(), QDate(y, 10, 12));
    EXPECT_TRUE(send->isEnabled());

    // Dates that overlap one's own approved holiday: the server's refusal, in the form.
    const Json approved = [&] {
        // Falls through to a null Json when nothing is approved, which the ASSERT after it catches
        // before `desde` is read.
        for (const Json& a : tab.answer()["ausencias"])
            if (a["status"] == "approved") return a;
        return Json();
    }();
    ASSERT_TRUE(approved.is_object());
    const QDate taken = QDate::fromString(QString::fromStdString(approved["desde"].get<std::string>()), Qt::ISODate);
    // The range starts on the first day of the approved absence, so at least that day overlaps,
    // however short the absence is.
    fillForm(view, taken, taken.addDays(1));
    send->click();
    ASSERT_TRUE(test::waitUntil([&] { return visible(view, "teamFormError"); }));
    EXPECT_EQ(test::shownText(view, "teamFormError"), i18n::t("team.err.absence_overlap"));
    EXPECT_TRUE(tab.formOpen());
    // The form has its own error label. The tab's label is the one decisions from the lists write
    // to, and a refused request must leave it hidden.
    EXPECT_FALSE(visible(view, "teamHolidaysError"));
    test::screenshot(view, "team-holidays-form-error-es-1024");

    // The note keeps at most 500 characters.
    auto* notes = test::child<QPlainTextEdit>(view, "teamFormNotes");
    // 600 characters go in and the field cuts them to 500 by itself, before anything is sent.
    notes->setPlainText(QString(600, QLatin1Char('a')));
    EXPECT_EQ(notes->toPlainText().size(), 500);

    // Longer than a year.
    fillForm(view, QDate(y, 11, 2), QDate(y + 1, 12, 1));
    send->click();
    // Waits for the text and not just for a visible label: the overlap error may still be showing,
    // and visibility alone would then pass at once.
    ASSERT_TRUE(test::waitUntil([&] { return test::shownText(view, "teamFormError") == i18n::t("team.err.absence_long"); }));

    // Cancel closes the form; opened again it starts empty, without the last error.
    test::child<QPushButton>(view, "teamFormCancel")->click();
    EXPECT_FALSE(tab.formOpen());
    test::child<QPushButton>(view, "teamAddAbsence")->click();
    EXPECT_FALSE(visible(view, "teamFormError"));
    // `from` was looked up before the form was closed, so this relies on the form keeping its
    // widgets. The date is today's again, not the 2 November left by the last attempt.
    EXPECT_EQ(from->date(), QDate::currentDate());
    EXPECT_TRUE(test::child<QPlainTextEdit>(view, "teamFormNotes")->toPlainText().isEmpty());
    // The close button has to end the form just as Cancel does.
    test::child<QPushButton>(view, "teamFormClose")->click();
    EXPECT_FALSE(tab.formOpen());
}

TEST_F(TeamHolidaysTest, AManagerApprovesRejectsAndAddsForSomeoneElse) {
    Engine& e = start();
    EngineLink link(e);
    TeamView view(e, link);
    // The view gets the team right here while the server answers for the account of start(); the
    // next line makes sure the two agree.
    HolidaysTab& tab = open(view, rightsWith({{"tpv", "edit"}, {"equipo", "manage"}}));
    ASSERT_EQ(tab.answer()["can_manage"], true);
    EXPECT_FALSE(visible(view, "teamBalanceCards"));
    EXPECT_TRUE(visible(view, "teamBalances"));
    EXPECT_EQ(tab.balancesModel()->rowCount(), static_cast<int>(tab.answer()["saldos"].size()));
    // Everyone's absences: each row says whose it is.
    const int row = tab.absencesModel()->rowOf("abs_mem_es_javier_0");
    // rowOf() gives a negative row for an id that is not listed.
    ASSERT_GE(row, 0);
    EXPECT_TRUE(tab.absencesModel()->index(row, team::AbsencesModel::Kind).data(team::AbsenceRoles::SecondLineRole).toString().startsWith("Javier"));
    int pending = 0;
    // Counted from the answer, so the row count and the number in the title are checked against
    // the server's data and not against a fixed figure.
    for (const Json& a : tab.answer()["ausencias"]) pending += a["status"] == "pending" ? 1 : 0;
    ASSERT_GE(pending, 2);
    EXPECT_EQ(tab.pendingModel()->rowCount(), pending);
    EXPECT_EQ(test::shownText(view, "teamToApproveTitle"), i18n::t("team.to_approve", {{"n", QString::number(pending)}}));
    // Another's pending request is decided, not cancelled, from the lists.
    const Json javier = absenceWithId(tab.answer(), "abs_mem_es_javier_0");
    ASSERT_EQ(javier["status"], "pending");
    // An empty rectangle is how the tab says that a row does not offer an action, the same sign
    // press() stops at.
    EXPECT_TRUE(tab.buttonRect("abs_mem_es_javier_0", "cancelar").isEmpty());
    test::screenshot(view, "team-holidays-manager-es-1366");

    press(tab, "abs_mem_es_javier_0", "aprobar");
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(tab, "abs_mem_es_javier_0") == "approved"; }));
    // Read without a wait: once the answer shows the new status, the list to approve must already
    // have followed it.
    EXPECT_EQ(tab.pendingModel()->rowCount(), pending - 1);
    press(tab, "abs_mem_es_account_1", "rechazar");
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(tab, "abs_mem_es_account_1") == "rejected"; }));
    EXPECT_EQ(tab.pendingModel()->rowCount(), pending - 2);

    // Decided elsewhere meanwhile: the stale text, and the list is read again.
    const std::string own = "abs_mem_es_owner_1";
    ASSERT_EQ(statusOf(tab, own), "pending");
    // This goes straight to the server, past the tab, which still shows the request as pending
    // with its Reject button. The press below therefore rejects something already approved.
    test::runTask(link.call(link.api().decideAbsence(own, "aprobar", "")));
    press(tab, QString::fromStdString(own), "rechazar");
    ASSERT_TRUE(test::waitUntil([&] { return test::shownText(view, "teamHolidaysError") == i18n::t("team.err.absence_stale"); }));
    // Approved and not rejected: the first decision stands, and the tab shows it only because it
    // read the list again after the refusal.
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(tab, own) == "approved"; }));
    // The three requests decided above were all that was waiting, so the whole block goes. Another
    // pending absence in the demo's data would keep it visible.
    EXPECT_FALSE(visible(view, "teamToApprove"));

    // Added for another person: the manager's form, approved at once.
    test::child<QPushButton>(view, "teamAddAbsence")->click();
    EXPECT_EQ(test::shownText(view, "teamFormTitle"), i18n::t("team.add_absence"));
    EXPECT_EQ(test::shownText(view, "teamFormHint"), i18n::t("team.form_hint_manager"));
    EXPECT_EQ(test::child<QPushButton>(view, "teamFormSend")->text(), i18n::t("team.save"));
    auto* person = test::child<QComboBox>(view, "teamFormPerson");
    ASSERT_TRUE(visible(view, "teamFormPerson"));
    // The manager's own entry is preselected, so the person has to be changed before sending or
    // the absence would be their own.
    EXPECT_EQ(person->currentData().toString().toStdString(), tab.answer()["me"]);
    person->setCurrentIndex(person->findData(QStringLiteral("mem_es_nuria")));
    auto* kind = test::child<QComboBox>(view, "teamFormKind");
    kind->setCurrentIndex(kind->findData(QStringLiteral("enfermedad")));
    const int y = QDate::currentDate().year();
    fillForm(view, QDate(y, 11, 15), QDate(y, 11, 16));
    test::child<QPushButton>(view, "teamFormSend")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !tab.formOpen(); }));
    // The new id is not known here, so the absence is looked for by person, kind and status
    // together. Finding it approved shows that it does not wait in the list to approve.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const Json& a : tab.answer()["ausencias"])
            if (a["member_id"] == "mem_es_nuria" && a["tipo"] == "enfermedad" && a["status"] == "approved") return true;
        return false;
    }));
}

TEST_F(TeamHolidaysTest, ADecisionTheServerRefusesShowsTheTeamsText) {
    Engine& e = start();
    EngineLink link(e);
    TeamView view(e, link);
    HolidaysTab& tab = open(view, rightsWith({{"tpv", "edit"}, {"equipo", "manage"}}));
    ASSERT_GE(tab.pendingModel()->rowCount(), 1);
    const QString id = tab.pendingModel()->idAt(0);
    // The fault matches the path of this one absence and answers once, so the decision gets the
    // 403 while the list's own path is untouched.
    server.setFaults(Json::array({{{"path", "/vendor/pos/ausencias/" + id.toStdString()}, {"status", 403}, {"times", 1}}}));
    press(tab, id, "aprobar");
    ASSERT_TRUE(test::waitUntil([&] { return visible(view, "teamHolidaysError"); }));
    EXPECT_EQ(test::shownText(view, "teamHolidaysError"), i18n::t("team.err.absence_forbidden"));
    // The refused decision must not change the row, which also keeps its buttons for the second
    // press below.
    EXPECT_EQ(statusOf(tab, id.toStdString()), "pending");
    // Gone elsewhere: the list is read again.
    server.setFaults(Json::array({{{"path", "/vendor/pos/ausencias/" + id.toStdString()}, {"status", 404}, {"times", 1}}}));
    press(tab, id, "rechazar");
    // Waits for this exact text, as the label may still show the 403's message. The absence still
    // exists on the server, so only the message is checked and not that the row disappears.
    ASSERT_TRUE(test::waitUntil([&] { return test::shownText(view, "teamHolidaysError") == i18n::t("team.err.absence_gone"); }));
}

// A decision or a request on a slow line: the tab says it is being sent
// until the answer comes, and the buttons wait.
TEST_F(TeamHolidaysTest, WhileADecisionOrARequestIsSentTheTabSaysSo) {
    Engine& e = start();
    EngineLink link(e);
    TeamView view(e, link);
    HolidaysTab& tab = open(view, rightsWith({{"tpv", "edit"}, {"equipo", "manage"}}), QSize(1024, 640));
    ASSERT_GE(tab.pendingModel()->rowCount(), 1);
    EXPECT_FALSE(visible(view, "teamHolidaysSending"));
    const QString id = tab.pendingModel()->idAt(0);
    // With 600 ms before the answer there is time to see the notice; an immediate answer could
    // hide it again before waitUntil() looks.
    server.setFaults(Json::array({{{"path", "/vendor/pos/ausencias/" + id.toStdString()}, {"delay_ms", 600}, {"times", 1}}}));
    press(tab, id, "aprobar");
    ASSERT_TRUE(test::waitUntil([&] { return visible(view, "teamHolidaysSending"); }));
    EXPECT_EQ(test::shownText(view, "teamHolidaysSending"), i18n::t("wait"));
    test::screenshot(view, "team-holidays-deciding-es-1024");
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(tab, id.toStdString()) == "approved"; }));
    // The notice has to be gone as soon as the new status is shown, so there is no wait here.
    EXPECT_FALSE(visible(view, "teamHolidaysSending"));

    test::child<QPushButton>(view, "teamAddAbsence")->click();
    auto* send = test::child<QPushButton>(view, "teamFormSend");
    const int y = QDate::currentDate().year();
    fillForm(view, QDate(y, 12, 1), QDate(y, 12, 2));
    // Also shows that the decision just finished no longer holds the form back.
    ASSERT_TRUE(send->isEnabled());
    EXPECT_EQ(send->text(), i18n::t("team.save"));
    // The fault is limited to POST so that a read of the same path cannot use up its single delay
    // before the request is sent.
    server.setFaults(Json::array({{{"path", "/vendor/pos/ausencias"}, {"method", "POST"}, {"delay_ms", 600}, {"times", 1}}}));
    send->click();
    ASSERT_TRUE(test::waitUntil([&] { return send->text() == i18n::t("wait"); }));
    // Disabled as well as relabelled, so a second click cannot send the same request twice.
    EXPECT_FALSE(send->isEnabled());
    test::screenshot(view, "team-holidays-sending-es-1024");
    ASSERT_TRUE(test::waitUntil([&] { return !tab.formOpen(); }));
    // The button is kept for the next time the form opens, so it must get its own text back.
    EXPECT_EQ(send->text(), i18n::t("team.save"));
}

// With the form open at 1024 the balances leave a narrow column for the
// names: a cut name shows whole in its tooltip; a number that fits has none.
TEST_F(TeamHolidaysTest, ANameCutByANarrowColumnShowsWholeInItsTooltip) {
    Engine& e = start();
    EngineLink link(e);
    TeamView view(e, link);
    HolidaysTab& tab = open(view, rightsWith({{"tpv", "edit"}, {"equipo", "manage"}}), QSize(1024, 640));
    test::child<QPushButton>(view, "teamAddAbsence")->click();
    // Lets the layout settle with the form open, as the column width is measured further down.
    QTest::qWait(50);
    QTableView* table = test::child<QTableView>(view, "teamBalancesTable");
    ASSERT_GE(tab.balancesModel()->rowCount(), 1);
    // A name longer than the demo's people have, as a store may well have one.
    Json answer = tab.answer();
    ASSERT_TRUE(answer["saldos"].is_array() && !answer["saldos"].empty());
    answer["saldos"][0]["name"] = "María de los Ángeles Fernández-Villaverde";
    // Only the model gets the changed copy; the tab's own answer keeps the demo's name. Nothing in
    // this test makes the tab read again, which could replace the long name.
    tab.balancesModel()->setAnswer(answer, i18n::currentLanguage());
    QCoreApplication::processEvents();
    const auto tipAt = [&](int row, int column) {
        const QPoint at = table->visualRect(tab.balancesModel()->index(row, column)).center();
        // Sent by hand in place of a resting mouse. The event carries the position within the
        // viewport, which finds the cell, and the same point on the screen, which places the
        // tooltip.
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        const bool taken = QCoreApplication::sendEvent(table->viewport(), &help);
        // An event nobody took and a tooltip that is not showing both give an empty string, so a
        // caller sees "no tooltip" in one way.
        return taken && QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString name = tab.balancesModel()->index(0, team::BalancesModel::Person).data().toString();
    // Without a name wider than its column the test would prove nothing about cut names, so it
    // stops here if the layout leaves enough room.
    ASSERT_GT(table->fontMetrics().horizontalAdvance(name), table->columnWidth(team::BalancesModel::Person));
    // The number first: a tooltip shown stays up a moment after it is hidden.
    EXPECT_EQ(tipAt(0, team::BalancesModel::Left), QString());
    EXPECT_EQ(tipAt(0, team::BalancesModel::Person), name);
}

TEST_F(TeamHolidaysTest, TheYearChoiceAndOffline) {
    Engine& e = start();
    EngineLink link(e);
    TeamView view(e, link);
    HolidaysTab& tab = open(view, rightsWith({{"tpv", "edit"}, {"equipo", "manage"}}), QSize(1024, 640));
    auto* year = test::child<QComboBox>(view, "teamYear");
    const int now = QDate::currentDate().year();
    ASSERT_EQ(year->count(), 3);
    // The order is this year, next year, last year, so index 2 below goes back one year and index
    // 1 goes forward one.
    EXPECT_EQ(year->itemData(0).toInt(), now);
    EXPECT_EQ(year->itemData(1).toInt(), now + 1);
    EXPECT_EQ(year->itemData(2).toInt(), now - 1);

    // Last year: this year's data goes while it loads, then only last year's holidays.
    year->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it itself.
    emit year->activated(2);
    // Checked before the event loop runs again: the old year must be dropped at once and not when
    // the new answer arrives.
    EXPECT_TRUE(tab.answer().is_null());
    EXPECT_EQ(test::shownText(view, "teamAbsencesNote"), i18n::t("inv.loading"));
    EXPECT_FALSE(test::child<QPushButton>(view, "teamAddAbsence")->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return tab.answer().is_object(); }));
    EXPECT_EQ(tab.answer()["year"], now - 1);
    ASSERT_FALSE(tab.answer()["ausencias"].empty());
    for (const Json& a : tab.answer()["ausencias"])
        EXPECT_EQ(QString::fromStdString(a["desde"].get<std::string>()).left(4), QString::number(now - 1));
    // The same year again keeps what is shown while it is read.
    emit year->activated(2);
    // Unlike a change of year, this must not empty the answer, so it is checked right after the
    // signal, with no wait.
    EXPECT_TRUE(tab.answer().is_object());
    year->setCurrentIndex(1);
    emit year->activated(1);
    // Waiting for any object is enough here, because changing the year has just emptied the
    // answer; last year's cannot be mistaken for it.
    ASSERT_TRUE(test::waitUntil([&] { return tab.answer().is_object(); }));
    EXPECT_EQ(test::shownText(view, "teamAbsencesNote"), i18n::t("team.no_absences"));
    EXPECT_FALSE(visible(view, "teamToApprove"));

    // Offline: the warning, the lists give way to the text, the actions wait.
    year->setCurrentIndex(0);
    emit year->activated(0);
    ASSERT_TRUE(test::waitUntil([&] { return tab.answer().is_object() && tab.answer()["year"] == now; }));
    // Decided elsewhere before the connection drops: the tab learns it when it returns.
    ASSERT_GE(tab.pendingModel()->rowCount(), 1);
    const std::string decided = tab.pendingModel()->idAt(0).toStdString();
    test::runTask(link.call(link.api().decideAbsence(decided, "aprobar", "")));
    // The tab does not hear of a decision made past it. This stale status is what lets the end of
    // the test tell a new read from the old data.
    EXPECT_EQ(statusOf(tab, decided), "pending");
    // Opened while still online, since the button is disabled offline and the form's Send button
    // has to be checked in that state too.
    test::child<QPushButton>(view, "teamAddAbsence")->click();
    ASSERT_TRUE(tab.formOpen());
    // The checks that follow have no wait, so the view has to react to the changed state within
    // patch().
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_TRUE(visible(view, "teamOffline"));
    EXPECT_EQ(test::shownText(view, "teamAbsencesNote"), i18n::t("team.offline"));
    EXPECT_FALSE(visible(view, "teamAbsencesTable"));
    EXPECT_FALSE(visible(view, "teamToApprove"));
    EXPECT_FALSE(visible(view, "teamBalances"));
    EXPECT_FALSE(test::child<QPushButton>(view, "teamAddAbsence")->isEnabled());
    EXPECT_FALSE(test::child<QPushButton>(view, "teamFormSend")->isEnabled());
    test::screenshot(view, "team-holidays-offline-es-1024");
    // Back online the year is read again.
    e.patch([](EngineState& s) { s.online = true; });
    // Approved can only come from a new read, as the tab still held pending when the connection
    // dropped.
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(tab, decided) == "approved"; }));
    EXPECT_TRUE(visible(view, "teamAbsencesTable"));
    EXPECT_TRUE(test::child<QPushButton>(view, "teamFormSend")->isEnabled());
}

TEST_F(TeamHolidaysTest, Screens) {
    Engine& e = start();
    // Goes through the whole frame and not open(), so the rights are those of the signed-in
    // account. They have to be known before showView(), which refuses a view the person has no
    // right to. Each call builds its own frame, so no open form or chosen tab carries over to the
    // next picture.
    const auto look = [&](const QString& lang, const QSize& size) {
        TillFrame frame(e);
        frame.resize(size);
        frame.show();
        ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        ASSERT_TRUE(frame.showView(QStringLiteral("equipo")));
        auto& view = *test::child<TeamView>(frame, "view_equipo");
        test::child<QPushButton>(view, "teamTabHolidays")->click();
        ASSERT_TRUE(test::waitUntil([&] { return view.holidays()->answer().is_object(); }));
        QTest::qWait(50);  // the lists' new heights reach the scrolling column
        test::screenshot(frame, QStringLiteral("team-holidays-%1-%2").arg(lang).arg(size.width()));
        test::child<QPushButton>(view, "teamAddAbsence")->click();
        QTest::qWait(50);
        test::screenshot(frame, QStringLiteral("team-holidays-form-%1-%2").arg(lang).arg(size.width()));
    };
    test::inEveryScreen(look);
    for (const char* lang : {"fr", "en"}) {
        // look() uses the language only in the pictures' names and does not set it, so it has to
        // be applied before the frame is built.
        ui::applyLanguage(QString::fromLatin1(lang));
        look(QString::fromLatin1(lang), QSize(theme::kWindowWidth, theme::kWindowHeight));
    }
}

}  // namespace
