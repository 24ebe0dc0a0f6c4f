/*
 * Shows one year of absences and sends the actions on them, working from a single server answer
 * kept in m_answer. load() starts readAbsences(), which stores the answer and calls refresh();
 * refresh() then derives texts, visibility, table rows and enabled buttons from that answer, the
 * online flag and the two runners. A press on a painted button goes through decide() to
 * sendDecision(), and the form's send goes to sendRequest(). After a success both read the year
 * again instead of patching the answer. The coroutines hold a QPointer and test it after waiting,
 * because the tab may be destroyed meanwhile.
 */
#include "ui/backoffice/team/holidays_tab.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/fields.h"
#include "backoffice/team/absences.h"
#include "backoffice/team/team.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "ui/backoffice/team/absence_pane.h"
#include "ui/backoffice/team/team_table.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/icons.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// Rows of two lines (and buttons) are taller than the plain ones.
constexpr int kButtonRow = theme::kTouchXxl;
// The absence form's width: its two days side by side at a touch size.
constexpr int kFormWidth = theme::kTouchTarget * 7;

// A failure of a request or decision: the team's text when the server's
// refusal is one it knows, else the general display.
QString absenceError(const std::exception_ptr& error, bool decision) {
    const auto refusal = team::absenceRefusal(error, decision);
    return refusal ? i18n::t(refusal->key) : i18n::errorText(error);
}

}  // namespace

// Defined here and not in the header, because the unique_ptr members point to bo::CardBox and
// bo::FigureCard, which the header only forward-declares; deleting them needs the full types.
HolidaysTab::~HolidaysTab() = default;

// Builds the widgets once and leaves their content to retranslate() and refresh(). The link is
// kept by reference, so it has to outlive the tab.
HolidaysTab::HolidaysTab(backoffice::Link& link, QWidget* parent) : QWidget(parent), m_link(link) {
    setObjectName(QStringLiteral("teamHolidays"));
    // Two runners keep two failures apart: a refused request is shown inside the form, a refused
    // decision in the notice above the lists.
    m_sendRunner = new ActionRunner(this);
    m_sendRunner->setErrorText([](std::exception_ptr error) { return absenceError(error, false); });
    m_decideRunner = new ActionRunner(this);
    m_decideRunner->setErrorText([](std::exception_ptr error) { return absenceError(error, true); });
    // Busy and error changes of either runner redraw the whole tab, since a send in one place also
    // disables the buttons in the others.
    for (ActionRunner* runner : {m_sendRunner, m_decideRunner}) {
        connect(runner, &ActionRunner::busyChanged, this, [this] { refresh(); });
        connect(runner, &ActionRunner::errorChanged, this, [this] { refresh(); });
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace12);
    auto* top = new QHBoxLayout();
    top->setSpacing(theme::kSpace12);
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("teamYear"));
    m_year->setMinimumHeight(theme::kFieldHeight);
    m_year->setStyleSheet(theme::sheet(QStringLiteral("QComboBox { font-size: @fontBody; padding: 0 @space12; }")));
    // The year is stored as item data too, and year() reads that number back instead of parsing
    // the shown text.
    for (const int year : team::yearChoices(QDate::currentDate())) m_year->addItem(QString::number(year), year);
    // activated fires only when a person picks an entry, so filling the box above starts no read.
    connect(m_year, &QComboBox::activated, this, &HolidaysTab::chooseYear);
    top->addWidget(m_year);
    top->addStretch(1);
    m_add = ui::makeButton(QStringLiteral("teamAddAbsence"), bo::primaryButtonStyle(), this);
    m_add->setIcon(icons::pixmap(QStringLiteral("list-add"), theme::kLinkSymbol, theme::color(QStringLiteral("onAccent"))));
    connect(m_add, &QPushButton::clicked, this, &HolidaysTab::openForm);
    top->addWidget(m_add);
    column->addLayout(top);
    m_error = bo::makeNotice(QStringLiteral("teamHolidaysError"), bo::Tone::Error, this);
    column->addWidget(m_error);
    // The painted decision buttons only grey out while a decision is sent:
    // this line says the press was taken.
    m_sending = bo::makeNotice(QStringLiteral("teamHolidaysSending"), bo::Tone::Info, this);
    column->addWidget(m_sending);

    auto* body = new QHBoxLayout();
    body->setSpacing(theme::kSpace14);
    const ui::ScrollingColumn lists = ui::scrollingColumn(this, theme::kSpace14, theme::kSpace8);
    body->addWidget(lists.area, 1);

    // One's own balance: what is left (the dark card), taken, awaiting approval.
    m_cards = ui::makeBox(QStringLiteral("teamBalanceCards"), lists.content);
    auto* cards = new QHBoxLayout(m_cards);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(theme::kSpace14);
    // The order here fixes the meaning of the m_figures indexes: retranslate() and refresh() use 0
    // for what is left, 1 for taken and 2 for waiting.
    const char* names[] = {"teamLeft", "teamUsed", "teamWaiting"};
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        m_figures[i] = std::make_unique<bo::FigureCard>(bo::makeFigureCard(name, ui::makeBox(name, m_cards)));
        cards->addWidget(m_figures[i]->box, 1);
    }
    bo::makeDark(*m_figures[0]);
    lists.column->addWidget(m_cards);

    // Appends a card to the scrolling column, so the order of the calls below is the order on
    // screen.
    const auto card = [&](const char* name) {
        auto box = std::make_unique<bo::CardBox>(bo::makeCardBox(QString::fromLatin1(name), lists.content));
        lists.column->addWidget(box->box);
        return box;
    };
    // Turns a painted button's row into the absence's id at the moment of the press. From there on
    // only the id travels, so a list read again meanwhile cannot redirect the decision to another
    // row.
    const auto pressed = [this](team::AbsenceTable* model) {
        return [this, model](int row, const QString& action) { decide(model->idAt(row), action); };
    };
    m_pendingCard = card("teamToApprove");
    m_pendingModel = new team::PendingModel(this);
    // A -1 among the columns stands for a part this table does not have: the delegate compares
    // these numbers with a cell's column, which is never -1.
    m_pending = team_ui::makeTable(QStringLiteral("teamPending"), m_pendingModel,
                                   {team::PendingModel::Person, -1, team::PendingModel::Decide, team::PendingModel::Person},
                                   m_pendingCard->box, pressed(m_pendingModel));
    m_pending->horizontalHeader()->hide();
    m_pending->verticalHeader()->setDefaultSectionSize(kButtonRow);
    m_pendingCard->column->addWidget(m_pending);

    m_balancesCard = card("teamBalances");
    m_balancesModel = new team::BalancesModel(this);
    m_balances = team_ui::makeTable(QStringLiteral("teamBalancesTable"), m_balancesModel,
                                    {team::BalancesModel::Left, -1, -1, team::BalancesModel::Person}, m_balancesCard->box);
    m_balancesCard->column->addWidget(m_balances);

    m_absencesCard = card("teamAbsences");
    m_absencesNote = ui::makeLabel(QStringLiteral("teamAbsencesNote"), bo::noteStyle(), m_absencesCard->box, Qt::PlainText);
    m_absencesCard->column->addWidget(m_absencesNote);
    m_absencesModel = new team::AbsencesModel(this);
    m_absences = team_ui::makeTable(QStringLiteral("teamAbsencesTable"), m_absencesModel,
                                    {-1, team::AbsencesModel::Status, team::AbsencesModel::Cancel, team::AbsencesModel::Kind},
                                    m_absencesCard->box, pressed(m_absencesModel));
    m_absences->horizontalHeader()->hide();
    m_absences->verticalHeader()->setDefaultSectionSize(kButtonRow);
    m_absencesCard->column->addWidget(m_absences);
    // fitRows() makes each table as tall as its rows, so the outer column does the scrolling and
    // the tables need no bar of their own.
    for (QTableView* table : {m_pending, m_balances, m_absences}) table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lists.column->addStretch(1);

    // The form keeps one width beside the lists, which take the rest.
    m_form = new AbsencePane(this);
    m_form->setFixedWidth(kFormWidth);
    m_form->hide();
    body->addWidget(m_form);
    connect(m_form, &AbsencePane::closeRequested, this, &HolidaysTab::closeForm);
    connect(m_form, &AbsencePane::sendRequested, this, [this](const Json& body) {
        if (!m_online) return;
        // The body is copied into the callable, and the tab is passed as a QPointer, because both
        // are used after the signal has returned.
        m_sendRunner->run([self = QPointer<HolidaysTab>(this), body] { return sendRequest(self, body); });
    });
    column->addLayout(body, 1);
    // This has to come last: it runs refresh(), which touches the cards, tables, notices and form
    // made above.
    retranslate();
}

int HolidaysTab::year() const {
    return m_year->currentData().toInt();
}

bool HolidaysTab::formOpen() const {
    // isHidden() reads the form's own flag, so an open form counts as open even while the tab
    // itself is not on screen.
    return !m_form->isHidden();
}

// Redraws only. Coming back online does not read the year by itself; that takes a call of load().
void HolidaysTab::setOnline(bool online) {
    m_online = online;
    refresh();
}

void HolidaysTab::load() {
    if (!m_online) return;
    refresh();
    // Each read takes a new ticket. When 2024 is being read and 2025 is chosen, the first read's
    // ticket is no longer the latest, and its late answer is dropped in readAbsences().
    startDetached(readAbsences(QPointer<HolidaysTab>(this), m_turn.take(), year()), "HolidaysTab::readAbsences");
}

void HolidaysTab::forget() {
    m_turn.forget();
    // With a null answer openForm() refuses and the add button is disabled, until a new read
    // brings an object.
    m_answer = nullptr;
    m_loadError.clear();
    m_decideRunner->clearError();
    m_form->hide();
    m_sendRunner->clearError();
    refresh();
}

QCoro::Task<void> HolidaysTab::readAbsences(QPointer<HolidaysTab> self, unsigned ticket, int year) {
    // Taken before the wait, while self is known to be valid. The tab does not own the link, so
    // the reference does not depend on the tab surviving.
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().absences(year));
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    // Checked before anything is stored, for failures as well: an outdated read must not show its
    // error over a newer year.
    if (!self || !self->m_turn.isLatest(ticket)) co_return;
    self->m_loadError = error;
    // A failed read keeps the earlier answer on screen under the error. A reply that is not an
    // object becomes an empty one, so refresh() treats the year as known and stops saying it is
    // loading.
    if (error.isEmpty()) self->m_answer = answer.is_object() ? answer : Json::object();
    self->refresh();
}

void HolidaysTab::chooseYear() {
    // What was shown stays only when it is the chosen year's.
    if (!team::answerIsFor(m_answer, year())) m_answer = nullptr;
    // Earlier errors belonged to the year that was left, so they go before the new read.
    m_loadError.clear();
    m_decideRunner->clearError();
    load();
}

void HolidaysTab::openForm() {
    // The same conditions enable the add button in refresh(). The form is filled from the answer,
    // so it cannot start without one.
    if (!m_online || !m_answer.is_object()) return;
    m_sendRunner->clearError();
    m_form->start(m_answer, QDate::currentDate());
    m_form->show();
    refresh();
}

void HolidaysTab::closeForm() {
    m_form->hide();
    m_sendRunner->clearError();
    refresh();
}

// A failure is not caught here: it leaves through the task to the runner, whose error refresh()
// hands to the form, which stays open. Only a success closes it and reads the year again.
QCoro::Task<void> HolidaysTab::sendRequest(QPointer<HolidaysTab> self, Json body) {
    backoffice::Link& link = self->m_link;
    co_await link.call(link.api().requestAbsence(std::move(body)));
    if (!self) co_return;
    self->closeForm();
    self->load();
}

void HolidaysTab::decide(const QString& id, const QString& action) {
    // One action at a time: no decision starts while a request is being sent, and a row without an
    // id is ignored.
    if (!m_online || id.isEmpty() || m_sendRunner->busy()) return;
    m_decideRunner->run([self = QPointer<HolidaysTab>(this), id, action] { return sendDecision(self, id, action); });
}

QCoro::Task<void> HolidaysTab::sendDecision(QPointer<HolidaysTab> self, QString id, QString action) {
    backoffice::Link& link = self->m_link;
    try {
        co_await link.call(link.api().decideAbsence(id.toStdString(), action.toStdString(), std::string()));
    } catch (...) {
        // Kept in a variable because it is needed twice, to look up the refusal and to throw it
        // on.
        const std::exception_ptr error = std::current_exception();
        const auto refusal = team::absenceRefusal(error, true);
        // Changed or gone elsewhere: the list is read again as the message shows.
        if (self && refusal && refusal->reload) self->load();
        // Thrown on so that the runner still reports the failure. The reload above leaves that
        // message alone, since load() does not clear the runner's error.
        std::rethrow_exception(error);
    }
    if (self) self->load();
}

QRect HolidaysTab::buttonRect(const QString& id, const QString& action) const {
    QTableView* table = tableOf(action);
    auto* model = static_cast<team::AbsenceTable*>(table->model());
    const int column = table == m_pending ? static_cast<int>(team::PendingModel::Decide) : static_cast<int>(team::AbsencesModel::Cancel);
    const QModelIndex cell = model->index(model->rowOf(id), column);
    // An action's place in this list is also its button's place among the rects. An unknown action
    // gives -1 and a cell that is not valid gives no rects; both end in an empty QRect.
    const auto at = cell.data(team::AbsenceRoles::ActionsRole).toStringList().indexOf(action);
    const std::vector<QRect> rects = team_ui::cellButtons(table, cell);
    return at < 0 || static_cast<std::size_t>(at) >= rects.size() ? QRect() : rects[static_cast<std::size_t>(at)];
}

// Cancelling belongs to the absences list; any other action is looked for in the list to approve.
QTableView* HolidaysTab::tableOf(const QString& action) const {
    return action == QLatin1String("cancelar") ? m_absences : m_pending;
}

void HolidaysTab::retranslate() {
    m_year->setAccessibleName(i18n::t("team.year"));
    m_figures[0]->caption->setText(i18n::t("team.left"));
    m_figures[1]->caption->setText(i18n::t("team.used"));
    m_figures[2]->caption->setText(i18n::t("team.waiting"));
    m_balancesCard->title->setText(i18n::t("team.balances"));
    m_absencesCard->title->setText(i18n::t("team.absences"));
    m_form->retranslate();
    // The remaining texts depend on the answer as well as the language, so refresh() sets them
    // again.
    refresh();
}

// Brings the whole tab in line with the current state. It can be called at any time after
// construction and keeps nothing of its own, so a change of state needs only this call.
void HolidaysTab::refresh() {
    const QString lang = i18n::currentLanguage();
    const bool known = m_answer.is_object();
    const bool manager = known && m_answer.value("can_manage", false) == true;
    const bool busy = m_sendRunner->busy() || m_decideRunner->busy();
    m_add->setText(i18n::t(manager ? "team.add_absence" : "team.ask_holidays"));
    m_add->setEnabled(m_online && known);
    // A decision's error goes before a read's, so a refused decision stays visible even when the
    // reload after it fails too.
    const QString error = !m_decideRunner->error().isEmpty() ? m_decideRunner->error() : m_loadError;
    m_error->setText(error);
    m_error->setVisible(m_online && !error.isEmpty());
    m_sending->setText(i18n::t("wait"));
    m_sending->setVisible(m_online && m_decideRunner->busy());

    // One's own balance, for a person who sees only their own.
    const Json mine = known && !manager ? team::myBalance(m_answer) : Json(nullptr);
    m_cards->setVisible(m_online && mine.is_object());
    if (mine.is_object()) {
        const auto days = [&](const char* member) {
            return i18n::leftToRightRun(QString::number(backoffice::numberOf(mine, member)));
        };
        m_figures[0]->value->setText(days("quedan"));
        m_figures[0]->note->setText(i18n::t("team.of_days", {{"n", QString::number(backoffice::numberOf(mine, "dias_anuales"))}}));
        m_figures[1]->value->setText(days("usados"));
        m_figures[1]->note->setText(i18n::t("team.workdays"));
        m_figures[2]->value->setText(days("pendientes"));
        m_figures[2]->note->setText(i18n::t("team.waiting_note"));
        for (const auto& figure : m_figures) bo::alignStart(figure->value);
    }

    // Anyone but a manager gives this model and the balances model a null answer, and a card
    // without rows is hidden below.
    m_pendingModel->setAnswer(manager ? m_answer : Json(nullptr), lang);
    const int pending = m_pendingModel->rowCount();
    m_pendingCard->title->setText(i18n::t("team.to_approve", {{"n", QString::number(pending)}}));
    m_pendingCard->box->setVisible(m_online && pending > 0);
    team_ui::fitRows(m_pending, pending, kButtonRow);

    m_balancesModel->setAnswer(manager ? m_answer : Json(nullptr), lang);
    const int balances = m_balancesModel->rowCount();
    m_balancesCard->box->setVisible(m_online && balances > 0);
    team_ui::fitRows(m_balances, balances, theme::kTouchTarget);

    m_absencesModel->setAnswer(known ? m_answer : Json(nullptr), lang);
    const int absences = m_absencesModel->rowCount();
    // The note explains an empty list, in this order: offline, not read yet, or read with no
    // absences. With 3 absences online it is hidden and the table shows instead.
    m_absencesNote->setText(!m_online ? i18n::t("team.offline") : !known ? i18n::t("inv.loading") : i18n::t("team.no_absences"));
    m_absencesNote->setVisible(!m_online || !known || absences == 0);
    m_absences->setVisible(m_online && absences > 0);
    team_ui::fitRows(m_absences, absences, kButtonRow);
    for (QTableView* table : {m_pending, m_absences}) team_ui::setButtonsEnabled(table, m_online && !busy);

    // busy covers both runners, so the form cannot send during a decision either, but the error is
    // only the request's own.
    m_form->setState(m_online, busy, m_sendRunner->error());
}

void HolidaysTab::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
