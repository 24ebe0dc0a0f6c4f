/*
 * Builds a three-tab page for clocking people in and out by PIN, listing worked hours and showing
 * absences, and keeps it in step with the connection, the operator's rights and the language.
 * Reads run as detached coroutines that carry a ticket; an answer is stored only if the view still
 * exists and its ticket is the latest, and then a refresh method redraws from the stored JSON. A
 * null in that JSON means not read yet, which is different from an empty answer. Pressing a clock
 * button opens a PIN form inside the person's cell, and its submission goes through the action
 * runner, which holds the busy state and the error text.
 */
#include "ui/backoffice/team/team_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "backoffice/team/team.h"
#include "base/detached_task.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "ui/backoffice/team/holidays_tab.h"
#include "ui/backoffice/team/team_table.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// Who is working is read again this often while the tab can be seen.
constexpr int kPeopleRefreshMs = 60 * 1000;
// The PIN length range is 4 to 8 digits: the field stops taking text at the maximum, and both the
// OK button and submitPin refuse anything under the minimum.
constexpr int kPinMax = 8;
constexpr int kPinMin = 4;
// The person cards of the hours, so many to a row.
constexpr int kCardsPerRow = 3;

// The people's rows are tall enough for the PIN form with its touch-sized parts.
constexpr int kPeopleRow = theme::kTouchXxl + theme::kSpace4;

}  // namespace

TeamView::~TeamView() = default;

// Builds every widget once and without texts. Texts, visibility and the first tab come from the
// setRights call at the end, so all widgets and models must exist by then.
TeamView::TeamView(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_link(link) {
    setObjectName(QStringLiteral("view_equipo"));
    m_runner = new ActionRunner(this);
    // The text depends on whether the person had a PIN when the action was sent. That is read from
    // m_sentHasPin and not from the form, because sendClock may have closed the form before the
    // runner asks for the text.
    m_runner->setErrorText([this](std::exception_ptr error) {
        const auto refusal = team::clockRefusal(error, m_sentHasPin, i18n::currentLanguage());
        return refusal ? refusal->text : i18n::errorText(error);
    });
    // Both signals redraw the "now" page, since the painted buttons and the OK button depend on
    // busy and the notice shows the runner's error.
    connect(m_runner, &ActionRunner::busyChanged, this, [this] { refreshNow(); });
    connect(m_runner, &ActionRunner::errorChanged, this, [this] { refreshNow(); });
    m_timer = new QTimer(this);
    m_timer->setInterval(kPeopleRefreshMs);
    // The periodic read is quiet: if it fails, the last list stays on screen and no error appears
    // that nobody asked for.
    connect(m_timer, &QTimer::timeout, this, [this] { loadPeople(true); });

    auto* column = new QVBoxLayout(this);
    bo::setPageMargins(column);
    m_panel = bo::makePrimaryButton(QStringLiteral("teamPanel"), QStringLiteral("network-workgroup"), this);
    connect(m_panel, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("equipo")); });
    m_top = bo::addPageTop(this, column, QStringLiteral("team"), m_panel);

    m_tabs = ui::makeBox(QStringLiteral("teamTabs"), this);
    auto* tabRow = new QHBoxLayout(m_tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(theme::kSpace8);
    m_tabGroup = new QButtonGroup(this);
    m_nowTab = ui::makeButton(QStringLiteral("teamTabNow"), theme::choiceButtonStyle(), m_tabs);
    m_hoursTab = ui::makeButton(QStringLiteral("teamTabHours"), theme::choiceButtonStyle(), m_tabs);
    m_holidaysTab = ui::makeButton(QStringLiteral("teamTabHolidays"), theme::choiceButtonStyle(), m_tabs);
    for (QPushButton* tab : {m_nowTab, m_hoursTab, m_holidaysTab}) {
        tab->setCheckable(true);
        m_tabGroup->addButton(tab);
        tabRow->addWidget(tab);
    }
    tabRow->addStretch(1);
    column->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    // "Now": the two figures, the messages, the people with their clock buttons.
    const ui::ScrollingColumn now = ui::scrollingColumn(m_pages, theme::kSpace14, theme::kSpace8);
    m_nowPage = now.area;
    m_nowPage->setObjectName(QStringLiteral("teamNow"));
    auto* figures = new QHBoxLayout();
    figures->setSpacing(theme::kSpace14);
    // The order fixes the card indexes that refreshNow fills: 0 is the people working, 1 the hours
    // of today.
    const char* names[] = {"teamWorking", "teamHoursToday"};
    for (int i = 0; i < 2; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        m_cards[i] = std::make_unique<bo::FigureCard>(bo::makeFigureCard(name, ui::makeBox(name, now.content)));
        figures->addWidget(m_cards[i]->box, 1);
    }
    now.column->addLayout(figures);
    m_nowError = bo::makeNotice(QStringLiteral("teamNowError"), bo::Tone::Error, now.content);
    m_doneLabel = bo::makeNotice(QStringLiteral("teamDone"), bo::Tone::Ok, now.content);
    m_peopleNote = ui::makeLabel(QStringLiteral("teamPeopleNote"), bo::noteStyle(), now.content, Qt::PlainText);
    now.column->addWidget(m_nowError);
    now.column->addWidget(m_doneLabel);
    now.column->addWidget(m_peopleNote);
    m_peopleModel = new team::PeopleModel(this);
    // The column roles are given by position: bold person, pill state, buttons in the clock
    // column, and the person column again as the one that stretches.
    m_peopleTable = team_ui::makeTable(
        QStringLiteral("teamPeople"), m_peopleModel,
        {team::PeopleModel::Person, team::PeopleModel::State, team::PeopleModel::Clock, team::PeopleModel::Person},
        now.content, [this](int row, const QString& action) { openForm(row, action); });
    // The table is made as tall as all its rows, so the page around it does the scrolling and the
    // table needs no bar of its own.
    m_peopleTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_peopleTable->verticalHeader()->setDefaultSectionSize(kPeopleRow);
    // A reset drops the form's widget from its cell: it is put back.
    connect(m_peopleModel, &QAbstractItemModel::modelReset, this, [this] { placeForm(); });
    now.column->addWidget(m_peopleTable);
    now.column->addStretch(1);
    m_pages->addWidget(m_nowPage);

    // "Hours": the period, one card per person, the entries.
    const ui::ScrollingColumn hours = ui::scrollingColumn(m_pages, theme::kSpace14, theme::kSpace8);
    m_hoursPage = hours.area;
    m_hoursPage->setObjectName(QStringLiteral("teamHours"));
    auto* periodRow = new QHBoxLayout();
    periodRow->setSpacing(theme::kSpace12);
    m_period = new QComboBox(hours.content);
    m_period->setObjectName(QStringLiteral("teamPeriod"));
    m_period->setMinimumHeight(theme::kFieldHeight);
    m_period->setStyleSheet(theme::sheet(QStringLiteral("QComboBox { font-size: @fontBody; padding: 0 @space12; }")));
    // The item data is the period key that loadEntries passes to team::period. The visible text is
    // left empty here and set by index in refresh, so this order and the one there must match.
    for (const char* value : {"week", "month", "last_month"}) m_period->addItem(QString(), QString::fromLatin1(value));
    // Dropping the entries first makes the page show its loading note, so the old period's rows
    // don't stand under the new period's name while the answer is on its way.
    connect(m_period, &QComboBox::activated, this, [this] {
        m_entries = nullptr;
        m_entriesError.clear();
        loadEntries();
    });
    periodRow->addWidget(m_period);
    m_onlyMine = ui::makeLabel(QStringLiteral("teamOnlyMine"), bo::noteStyle(), hours.content, Qt::PlainText);
    periodRow->addWidget(m_onlyMine);
    periodRow->addStretch(1);
    hours.column->addLayout(periodRow);
    m_hoursError = bo::makeNotice(QStringLiteral("teamHoursError"), bo::Tone::Error, hours.content);
    hours.column->addWidget(m_hoursError);
    m_personCards = ui::makeBox(QStringLiteral("teamPersonCards"), hours.content);
    m_personRow = new QGridLayout(m_personCards);
    m_personRow->setContentsMargins(0, 0, 0, 0);
    m_personRow->setSpacing(theme::kSpace14);
    // Equal stretch on all three columns keeps a lone card at a third of the width instead of
    // letting it fill the row.
    for (int c = 0; c < kCardsPerRow; ++c) m_personRow->setColumnStretch(c, 1);
    hours.column->addWidget(m_personCards);
    m_entriesNote = ui::makeLabel(QStringLiteral("teamEntriesNote"), bo::noteStyle(), hours.content, Qt::PlainText);
    hours.column->addWidget(m_entriesNote);
    m_entriesModel = new team::EntriesModel(this);
    // Worked time is bold, the out column is the pill, -1 means no buttons, and the person column
    // stretches.
    m_entriesTable = team_ui::makeTable(QStringLiteral("teamEntries"), m_entriesModel,
                                        {team::EntriesModel::Worked, team::EntriesModel::Out, -1, team::EntriesModel::Person},
                                        hours.content);
    m_entriesTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hours.column->addWidget(m_entriesTable);
    m_more = ui::makeLabel(QStringLiteral("teamMore"), bo::noteStyle(), hours.content, Qt::PlainText);
    hours.column->addWidget(m_more);
    m_hint = ui::makeLabel(QStringLiteral("teamHoursHint"), bo::noteStyle(), hours.content, Qt::PlainText);
    m_hint->setWordWrap(true);
    hours.column->addWidget(m_hint);
    hours.column->addStretch(1);
    m_pages->addWidget(m_hoursPage);

    // "Holidays": the year's absences, balances and requests.
    m_holidays = new HolidaysTab(m_link, m_pages);
    m_pages->addWidget(m_holidays);

    // This signal comes from a user's click and not from setChecked, which is why setRights
    // switches the page itself when it checks a tab.
    connect(m_tabGroup, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* tab) {
        m_pages->setCurrentWidget(tab == m_nowTab ? m_nowPage : tab == m_hoursTab ? static_cast<QWidget*>(m_hoursPage) : m_holidays);
    });
    connect(&m_engine, &Engine::changed, this, &TeamView::onStateChanged);
    // The connection state is taken before the first refresh, which decides from it between the
    // offline texts and the content.
    m_online = m_engine.state().online;
    m_holidays->setOnline(m_online);
    // Starting with default rights leaves the member unchanged, so nothing is forgotten, but no
    // tab is checked yet and that alone makes setRights choose the first one and fill in the
    // texts.
    setRights(OperatorRights());
}

bool TeamView::clocking() const {
    return permission::may(permission::Action::ClockTeam, m_rights);
}

// Takes over a new operator's rights. The old clocking right and member id are compared before
// m_rights is overwritten; afterwards the change could no longer be seen.
void TeamView::setRights(const OperatorRights& rights) {
    const bool had = clocking();
    const bool otherPerson = rights.memberId() != m_rights.memberId();
    m_rights = rights;
    const bool clock = clocking();
    if (otherPerson) {
        // The hours, the year's absences and the balance shown were another
        // person's: none of it stays on screen, and an answer still on its way
        // for them is dropped.
        m_entries = Json();
        m_entriesError.clear();
        // Taking a ticket without starting a read makes any read under way outdated, so
        // readEntries discards its answer even when no new read follows, for example while the
        // view is hidden.
        m_entriesTurn.take();
        m_holidays->forget();
        if (isVisible() && m_online) {
            loadEntries();
            m_holidays->load();
        }
    }
    // The tab is chosen again when the clocking right changes or on the first call, when none is
    // checked. Otherwise the user stays on the tab they were on.
    if (clock != had || !m_tabGroup->checkedButton()) {
        // "Now", when it exists, is the tab shown first.
        (clock ? m_nowTab : m_hoursTab)->setChecked(true);
        m_pages->setCurrentWidget(clock ? m_nowPage : m_hoursPage);
        // Without the clocking right the form could not be submitted for this operator, so it goes
        // together with the typed PIN.
        if (!clock) closeForm();
        if (clock && isVisible() && m_online) loadPeople();
    }
    // Stopping first covers the case where the right was lost; starting again gives a full minute
    // before the next read.
    m_timer->stop();
    if (clock && isVisible()) m_timer->start();
    refresh();
}

// Each time the view is shown, the data is read again, because the timer was stopped while it was
// hidden and the records may be old.
void TeamView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (clocking()) m_timer->start();
    loadAll();
}

void TeamView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

void TeamView::loadAll() {
    if (!m_online) return;
    if (clocking()) loadPeople();
    loadEntries();
    m_holidays->load();
}

// Engine changes arrive for other reasons too, so the data is read again only on the step from
// offline to online. That step has to be worked out before m_online takes the new value.
void TeamView::onStateChanged() {
    const bool online = m_engine.state().online;
    const bool returned = online && !m_online;
    m_online = online;
    m_holidays->setOnline(online);
    refresh();
    if (returned && isVisible()) loadAll();
}

// Each call takes a new ticket, so when two reads overlap, the later one wins whatever order the
// answers come in.
void TeamView::loadPeople(bool quiet) {
    if (!clocking() || !m_online) return;
    startDetached(readPeople(QPointer<TeamView>(this), m_peopleTurn.take(), quiet), "TeamView::readPeople");
}

// Static, with the view held by a QPointer, because the view can be destroyed while the call is
// awaited. Past that point no member may be touched before self is checked.
QCoro::Task<void> TeamView::readPeople(QPointer<TeamView> self, unsigned ticket, bool quiet) {
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().clockStatus());
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    if (!self || !self->m_peopleTurn.isLatest(ticket)) co_return;
    if (error.isEmpty()) {
        // An answer that is not an array counts as an empty list, so the page says nobody is there
        // instead of loading forever.
        self->m_people = answer.is_array() ? answer : Json::array();
        self->m_peopleError.clear();
    } else if (!quiet) {
        // A failure leaves m_people as it was, so the last known list stays under the error. A
        // later successful read, quiet or not, clears the message.
        self->m_peopleError = error;
    }
    self->refreshNow();
}

// The period is turned into dates at the moment of the call, so "week" follows the current day.
// The refresh before the read shows the loading note if the entries were just dropped.
void TeamView::loadEntries() {
    if (!m_online) return;
    const team::Period period = team::period(m_period->currentData().toString(), QDate::currentDate());
    const Json filter{{"from", period.from.toStdString()}, {"to", period.to.toStdString()}};
    refreshHours();
    startDetached(readEntries(QPointer<TeamView>(this), m_entriesTurn.take(), filter), "TeamView::readEntries");
}

QCoro::Task<void> TeamView::readEntries(QPointer<TeamView> self, unsigned ticket, Json filter) {
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().timeEntries(std::move(filter)));
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    if (!self || !self->m_entriesTurn.isLatest(ticket)) co_return;
    // Assigned on success as well, when it is empty and so clears an earlier failure. The entries
    // themselves change only on success.
    self->m_entriesError = error;
    if (error.isEmpty()) self->m_entries = answer.is_object() ? answer : Json::object();
    self->refreshHours();
}

// Copies the person's data out of the row, because a later read can reorder the list and a row
// number would then point at someone else. The member id finds the row again in placeForm.
void TeamView::openForm(int row, const QString& action) {
    if (!m_online || m_runner->busy() || !clocking()) return;
    m_form = PinForm{m_peopleModel->memberId(row), m_peopleModel->name(row), action, m_peopleModel->hasPin(row)};
    m_pin.clear();
    m_done.clear();
    placeForm();
    refreshNow();
}

// Forgets the form and the PIN and removes the widget, but does not redraw the rest; callers
// refresh afterwards where they need it.
void TeamView::closeForm() {
    m_form.reset();
    m_pin.clear();
    placeForm();
}

// Rebuilds the form widget from m_form and m_pin, so it can be called after any model reset. If
// "12" was typed when the list reloads, the new field starts with "12". When the person is no
// longer in the list nothing is shown, though m_form is kept.
void TeamView::placeForm() {
    // One form at a time, in the clock cell of its person.
    for (int row = 0; row < m_peopleModel->rowCount(); ++row) {
        const QModelIndex cell = m_peopleModel->index(row, team::PeopleModel::Clock);
        if (m_peopleTable->indexWidget(cell)) m_peopleTable->setIndexWidget(cell, nullptr);
    }
    const int row = m_form ? m_peopleModel->rowOf(m_form->memberId) : -1;
    if (row < 0) return;
    auto* box = ui::makeBox(QStringLiteral("teamPinForm"), m_peopleTable);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(theme::kSpace12, 0, theme::kSpace12, 0);
    line->setSpacing(theme::kSpace8);
    m_formAction = ui::makeLabel(QStringLiteral("teamPinAction"), bo::captionStyle(), box, Qt::PlainText);
    m_formAction->setText(team_ui::actionLabel(m_form->action));
    line->addWidget(m_formAction);
    m_pinField = ui::makeField(QStringLiteral("teamPin"), theme::fieldStyle(), box);
    m_pinField->setEchoMode(QLineEdit::Password);
    m_pinField->setMaxLength(kPinMax);
    m_pinField->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    m_pinField->setPlaceholderText(i18n::t("team.pin"));
    m_pinField->setAccessibleName(i18n::t("team.pin"));
    m_pinField->setText(m_pin);
    m_pinField->setMaximumWidth(theme::kTouchTarget * 3);
    // textEdited is not sent for setText, so correcting the field does not call this again. Typing
    // "12a" puts back "12". The check under 128 also drops digits of other scripts, which isDigit
    // accepts. m_pin must be set before refreshNow, which enables OK from its length.
    connect(m_pinField, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // Only digits: anything else is dropped as it is typed.
        QString digits;
        for (const QChar c : typed)
            if (c.isDigit() && c.unicode() < 128) digits += c;
        digits.truncate(kPinMax);
        if (digits != typed) m_pinField->setText(digits);
        m_pin = digits;
        refreshNow();
    });
    connect(m_pinField, &QLineEdit::returnPressed, this, &TeamView::submitPin);
    line->addWidget(m_pinField, 1);
    m_pinOk = ui::makeButton(QStringLiteral("teamPinOk"), bo::primaryButtonStyle(), box);
    m_pinOk->setText(i18n::t("team.ok"));
    connect(m_pinOk, &QPushButton::clicked, this, &TeamView::submitPin);
    line->addWidget(m_pinOk);
    auto* cancel = ui::makeButton(QStringLiteral("teamPinCancel"), theme::choiceButtonStyle(), box);
    cancel->setText(i18n::t("inv.cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        closeForm();
        refreshNow();
    });
    line->addWidget(cancel);
    m_formBox = box;
    m_peopleTable->setIndexWidget(m_peopleModel->index(row, team::PeopleModel::Clock), box);
    // The clock column widens to the form.
    QMetaObject::invokeMethod(m_peopleTable->horizontalHeader(), "resizeSections");
    m_pinField->setFocus();
}

// Return in the field reaches this even while the OK button is disabled, so length, connection and
// busy are checked here again.
void TeamView::submitPin() {
    if (!m_form || m_pin.size() < kPinMin || !m_online || m_runner->busy()) return;
    Json entry{{"member_id", m_form->memberId.toStdString()}, {"pin", m_pin.toStdString()},
               {"action", m_form->action.toStdString()}};
    // The register is sent only when the engine knows one with an id; otherwise the key is left
    // out of the entry.
    if (m_engine.state().register_ && !m_engine.state().register_->id.empty()) entry["register_id"] = m_engine.state().register_->id;
    // Has to be set before the run starts, since the runner's error text reads it when the call
    // fails.
    m_sentHasPin = m_form->hasPin;
    // The form and the entry are copied into the task, because m_form can be reset while the call
    // is still under way.
    m_runner->run([self = QPointer<TeamView>(this), form = *m_form, entry] { return sendClock(self, form, entry); });
}

// Sends the clock entry. A failure is thrown on to the runner, which turns it into the shown
// message; success stores the done message, closes the form and reads the people again.
QCoro::Task<void> TeamView::sendClock(QPointer<TeamView> self, PinForm form, Json entry) {
    backoffice::Link& link = self->m_link;
    try {
        co_await link.call(link.api().clock(std::move(entry)));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self) {
            const auto refusal = team::clockRefusal(error, form.hasPin, i18n::currentLanguage());
            // Only a refusal that asks for a reload closes the form. After any other failure it
            // stays open with the typed PIN, so the person can correct it and send again.
            if (refusal && refusal->reload) {
                // The person's state changed elsewhere: the list is read again.
                self->closeForm();
                self->loadPeople(true);
            }
        }
        std::rethrow_exception(error);
    }
    if (!self) co_return;
    // The text key ends in the action's name, so each action needs its own "team.done." entry. The
    // message stays until the next form is opened.
    self->m_done = i18n::t(QStringLiteral("team.done.") + form.action, {{"name", form.name}});
    self->closeForm();
    // Quiet, because the clocking itself succeeded and a failed read should not put an error
    // beside the done message. The refresh after it shows that message without waiting for the
    // answer.
    self->loadPeople(true);
    self->refreshNow();
}

// Relies on the painted rectangles being in the same order as the row's actions. The size check
// covers the cell that holds the PIN form, where there are no rectangles although the actions are
// still listed.
QRect TeamView::actionRect(int row, const QString& action) const {
    const QModelIndex cell = m_peopleModel->index(row, team::PeopleModel::Clock);
    const QStringList actions = cell.data(team::PeopleModel::ActionsRole).toStringList();
    const auto at = actions.indexOf(action);
    const std::vector<QRect> rects = team_ui::cellButtons(m_peopleTable, cell);
    return at < 0 || static_cast<std::size_t>(at) >= rects.size() ? QRect() : rects[static_cast<std::size_t>(at)];
}

void TeamView::refresh() {
    const bool clock = clocking();
    m_top.refresh(i18n::t("team.title"), i18n::t("team.subtitle"), i18n::t("team.offline"), !m_online);
    m_panel->setText(i18n::t("team.manage_panel"));
    m_panel->setVisible(permission::may(permission::Action::ManageTeamPanel, m_rights));
    m_panel->setEnabled(m_online);
    // "Now" is only for a person who may clock; the other two are for everyone.
    m_nowTab->setVisible(clock);
    m_nowTab->setText(i18n::t("team.tab.now"));
    m_hoursTab->setText(i18n::t("team.tab.hours"));
    m_holidaysTab->setText(i18n::t("team.tab.holidays"));
    for (QPushButton* tab : {m_nowTab, m_hoursTab, m_holidaysTab}) {
        // Wide enough for the chosen tab's bold text.
        QFont bold = tab->font();
        bold.setWeight(QFont::DemiBold);
        tab->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(tab->text()) + theme::kSpace18 * 2 + theme::kSpace12);
    }
    m_period->setAccessibleName(i18n::t("inv.period"));
    // Matched by index with the items added in the constructor: week, month, last month.
    const char* periods[] = {"team.period.week", "team.period.month", "team.period.last_month"};
    for (int i = 0; i < 3; ++i) m_period->setItemText(i, i18n::t(periods[i]));
    m_hint->setText(i18n::t("team.hours_hint"));
    refreshNow();
    refreshHours();
}

// Redraws the "now" page from the stored state and starts no read, so it can run on every
// keystroke. Before the first answer the figures show a dash, not a zero that would look like a
// result.
void TeamView::refreshNow() {
    const QString lang = i18n::currentLanguage();
    const bool known = m_people.is_array();
    const team::Today today = team::today(m_people);
    m_cards[0]->caption->setText(i18n::t("team.working"));
    m_cards[0]->value->setText(known ? QString::number(today.working) : QStringLiteral("—"));
    m_cards[0]->note->setText(known ? i18n::t("team.of", {{"n", QString::number(today.people)}}) : QString());
    m_cards[1]->caption->setText(i18n::t("team.hours_today"));
    m_cards[1]->value->setText(known ? i18n::leftToRightRun(team::durationText(today.minutes)) : QStringLiteral("—"));
    m_cards[1]->note->setText(i18n::t("team.hours_today_note"));
    for (const auto& card : m_cards) bo::alignStart(card->value);

    // The error of a clock action comes before that of a read, as there is one notice for both.
    const QString error = !m_runner->error().isEmpty() ? m_runner->error() : m_peopleError;
    m_nowError->setText(error);
    m_nowError->setVisible(m_online && !error.isEmpty());
    m_doneLabel->setText(m_done);
    m_doneLabel->setVisible(m_online && !m_done.isEmpty());

    // This can reset the model, which places the form anew through modelReset. The form's button
    // and label are therefore updated further down, so that the new widgets get their state and
    // not the replaced ones.
    m_peopleModel->setPeople(known ? m_people : Json::array(), lang);
    const int rows = m_peopleModel->rowCount();
    m_peopleNote->setText(!m_online ? i18n::t("team.offline") : !known ? i18n::t("inv.loading") : i18n::t("team.nobody"));
    m_peopleNote->setVisible(!m_online || !known || rows == 0);
    m_peopleTable->setVisible(m_online && rows > 0);
    team_ui::fitRows(m_peopleTable, rows, kPeopleRow);
    team_ui::setButtonsEnabled(m_peopleTable, m_online && !m_runner->busy());
    // The pointer is null while no form exists, and clears itself when the form's widget is
    // deleted.
    if (m_pinOk) m_pinOk->setEnabled(m_online && !m_runner->busy() && m_pin.size() >= kPinMin);
    if (m_formAction && m_form) m_formAction->setText(team_ui::actionLabel(m_form->action));
}

// Redraws the hours page from m_entries. Without an answer, the lists are empty and the note says
// loading.
void TeamView::refreshHours() {
    const QString lang = i18n::currentLanguage();
    const bool known = m_entries.is_object();
    // A missing flag counts as false, so the page then says it shows only the person's own hours
    // and hides the person column.
    const bool everyone = known && m_entries.value("can_manage", false) == true;
    m_onlyMine->setText(i18n::t("team.only_mine"));
    m_onlyMine->setVisible(known && !everyone);
    m_hoursError->setText(m_entriesError);
    m_hoursError->setVisible(m_online && !m_entriesError.isEmpty());

    const Json entries = known ? m_entries.value("entries", Json::array()) : Json::array();
    // One card per person, made again only when the answer or the language changed.
    const std::vector<team::PersonHours> hours = team::personHours(entries);
    // The key holds everything the cards display. The language is part of it because the days text
    // is translated, so a language change must rebuild cards whose figures are the same.
    QStringList key{lang};
    for (const team::PersonHours& person : hours) key << person.name << person.worked << QString::number(person.days);
    // The separator keeps neighbouring fields apart: without it "1" and "23" would give the same
    // key as "12" and "3", and changed cards would not be redrawn.
    const QString shown = key.join(QChar(0x1f));
    if (shown != m_shownHours) {
        m_shownHours = shown;
        // A layout item does not own its widget, so both are deleted; otherwise the old cards
        // would stay visible in the box.
        while (QLayoutItem* item = m_personRow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        int n = 0;
        for (const team::PersonHours& person : hours) {
            const QString name = QStringLiteral("teamPerson%1").arg(n++);
            const bo::FigureCard card = bo::makeFigureCard(name, ui::makeBox(name, m_personCards));
            card.caption->setText(person.name);
            card.value->setText(i18n::leftToRightRun(person.worked));
            bo::alignStart(card.value);
            card.note->setText(i18n::t("team.days", {{"n", QString::number(person.days)}}));
            card.value->setWordWrap(false);
            // n was already raised for the name, so n - 1 is this card's index: the fourth person
            // has index 3 and goes to row 1, column 0.
            m_personRow->addWidget(card.box, (n - 1) / kCardsPerRow, (n - 1) % kCardsPerRow);
        }
    }
    const int i = static_cast<int>(hours.size());
    m_personCards->setVisible(m_online && i > 0);

    m_entriesModel->setEntries(entries, lang);
    const int rows = m_entriesModel->rowCount();
    m_entriesTable->setColumnHidden(team::EntriesModel::Person, !everyone);
    // The first reason that applies wins: offline, then not read yet, then a period without
    // entries. The last text is also set when there are rows, but the note is hidden then.
    m_entriesNote->setText(!m_online ? i18n::t("team.offline") : !known ? i18n::t("inv.loading") : i18n::t("team.no_entries"));
    m_entriesNote->setVisible(!m_online || !known || rows == 0);
    m_entriesTable->setVisible(m_online && rows > 0);
    team_ui::fitRows(m_entriesTable, rows, theme::kTouchTarget);
    m_more->setText(i18n::t("team.more_panel"));
    m_more->setVisible(m_online && known && m_entries.value("more", false) == true);
}

// refresh renews the page's own texts, but the PIN form's placeholder, OK and cancel texts are set
// only while it is built, so it is placed again. The typed digits survive in m_pin.
void TeamView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        refresh();
        placeForm();
    }
    QWidget::changeEvent(event);
}
