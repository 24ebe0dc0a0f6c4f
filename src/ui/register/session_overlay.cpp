/*
 * Runs the dialog for an open till session as three stacked pages: the menu with its figures, the
 * cash movement and the closing count. Menu buttons change page through showPage, and the submit
 * methods check the input and hand a coroutine to m_runner, whose busy state and error refresh
 * spreads over all pages. The figures come from the session in the engine state; quiet reads renew
 * them beside the runner, one loop at a time, without blocking buttons or reporting failures.
 * While closeTill runs, m_closing keeps the engine's change handler from dismissing the dialog
 * when the session disappears. A successful close emits sessionClosed and then accepts the dialog.
 */
#include "ui/register/session_overlay.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/detached_task.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "outbox/sessions.h"
#include "selling/money.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/keypad.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// The overlay within the smallest window, and its keypads beside the figures.
constexpr int kMinimumWidth = 720;
constexpr int kMinimumHeight = 640;
constexpr int kKeypadWidth = 340;

// Both limits go to setMaxLength, which counts characters and cuts off what is typed or pasted
// beyond them.
constexpr int kReasonLength = 500;
constexpr int kNotesLength = 1000;

QLineEdit* makeField(const QString& objectName, int maxLength, QWidget* parent) {
    QLineEdit* field = ui::makeField(
        objectName,
        theme::sheet(QStringLiteral("QLineEdit { font-size: @fontControl; border: @stroke solid "
                                    "@lineField; border-radius: @radiusM;"
                                    " padding: 0 @space14; background: @surface; }"
                                    " QLineEdit:focus { border-color: @accent; }")),
        parent);
    field->setMaxLength(maxLength);
    field->setMinimumHeight(theme::kTouchXl);
    return field;
}

// A missing field, a field of another type or a value that is no object gives 0; without these
// tests a wrong type would make the JSON library throw. A total stored as the text "12" therefore
// reads as 0.
double number(const Json& object, const char* name) {
    if (!object.is_object()) return 0;
    auto it = object.find(name);
    return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

// The amount typed, or nothing when it is not a number.
std::optional<double> typedAmount(const QString& text) {
    // An empty entry counts as 0, which the two forms treat differently: submitCash refuses 0,
    // while submitClose takes it as an empty drawer.
    if (text.isEmpty()) return 0.0;
    return selling::parseAmountEntry(text);
}

}  // namespace

// The currency stays empty when the fiscal rules are absent or hold no text under currency_code,
// and the amount is formatted all the same.
QString stateMoney(const EngineState& state, double amount) {
    std::string currency;
    if (state.fiscal && state.fiscal->rules.is_object()) {
        auto it = state.fiscal->rules.find("currency_code");
        if (it != state.fiscal->rules.end() && it->is_string()) currency = it->get<std::string>();
    }
    return selling::formatMoney(amount, currency);
}

SessionOverlay::SessionOverlay(Engine& engine, QWidget* parent)
    : Modal(parent), m_engine(engine), m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("sessionOverlay"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_pages = new QStackedWidget(this);
    body()->addWidget(m_pages, 1);

    // Menu.
    auto* menu = new QWidget(m_pages);
    auto* menuColumn = new QVBoxLayout(menu);
    menuColumn->setContentsMargins(0, 0, 0, 0);
    menuColumn->setSpacing(theme::kSpace14);
    auto* figures = new QGridLayout();
    figures->setHorizontalSpacing(theme::kSpace24);
    figures->setVerticalSpacing(theme::kSpace8);
    const QString caption = theme::sheet(QStringLiteral("font-size: @fontControl; color: @muted;"));
    const QString value =
        theme::sheet(QStringLiteral("font-size: @fontHeading; font-weight: 700;"));
    m_salesCaption = ui::makeLabel(QStringLiteral("sessionSalesCaption"), caption, menu);
    m_salesCaption->setText(i18n::t(QStringLiteral("session.sales")));
    m_sales = ui::makeLabel(QStringLiteral("sessionSales"), value, menu);
    ui::keepLeftToRight(m_sales);
    m_expectedCaption = ui::makeLabel(QStringLiteral("sessionExpectedCaption"), caption, menu);
    m_expectedCaption->setText(i18n::t(QStringLiteral("session.expected_cash")));
    m_expected = ui::makeLabel(QStringLiteral("sessionExpected"), value, menu);
    ui::keepLeftToRight(m_expected);
    figures->addWidget(m_salesCaption, 0, 0);
    figures->addWidget(m_sales, 0, 1);
    figures->addWidget(m_expectedCaption, 1, 0);
    figures->addWidget(m_expected, 1, 1);
    figures->setColumnStretch(1, 1);
    menuColumn->addLayout(figures);
    m_saved = ui::makeLabel(QStringLiteral("sessionSaved"), modal_style::success(), menu);
    m_saved->hide();
    menuColumn->addWidget(m_saved);

    auto* actions = new QGridLayout();
    actions->setSpacing(theme::kSpace12);
    m_cashIn = ui::makeButton(QStringLiteral("sessionCashIn"), modal_style::button(), menu,
                              i18n::t(QStringLiteral("session.cash_in")));
    m_cashOut = ui::makeButton(QStringLiteral("sessionCashOut"), modal_style::button(), menu,
                               i18n::t(QStringLiteral("session.cash_out")));
    m_drawer = ui::makeButton(QStringLiteral("sessionDrawer"), modal_style::button(), menu,
                              i18n::t(QStringLiteral("session.drawer")));
    m_refresh = ui::makeButton(QStringLiteral("sessionRefresh"), modal_style::button(), menu,
                               i18n::t(QStringLiteral("session.refresh")));
    m_close = ui::makeButton(QStringLiteral("sessionClose"), modal_style::dangerButton(), menu,
                             i18n::t(QStringLiteral("session.close")));
    actions->addWidget(m_cashIn, 0, 0);
    actions->addWidget(m_cashOut, 0, 1);
    actions->addWidget(m_drawer, 1, 0);
    actions->addWidget(m_refresh, 1, 1);
    actions->addWidget(m_close, 2, 0, 1, 2);
    menuColumn->addLayout(actions);
    m_menuError = ui::makeLabel(QStringLiteral("sessionMenuError"), modal_style::error(), menu);
    menuColumn->addWidget(m_menuError);
    menuColumn->addStretch(1);
    // The order in which pages are added fixes their indexes: menu 0, cash 1, close 2. switchTo
    // selects them by these numbers, so a page added in between must change them there too.
    m_pages->addWidget(menu);

    // Cash in or out.
    auto* cash = new QWidget(m_pages);
    auto* cashColumns = new QHBoxLayout(cash);
    cashColumns->setContentsMargins(0, 0, 0, 0);
    cashColumns->setSpacing(theme::kSpace28);
    m_cashPad = new Keypad(cash);
    m_cashPad->setDecimals(true);
    m_cashPad->setMaxLength(12);
    m_cashPad->setOkText(i18n::t(QStringLiteral("ok")));
    m_cashPad->setFixedWidth(kKeypadWidth);
    cashColumns->addWidget(m_cashPad);
    auto* cashSide = new QVBoxLayout();
    cashSide->setSpacing(theme::kSpace10);
    auto* reasonLabel = ui::makeLabel(
        QStringLiteral("sessionReasonLabel"),
        theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 600;")), cash);
    reasonLabel->setText(i18n::t(QStringLiteral("session.reason")));
    cashSide->addWidget(reasonLabel);
    m_reason = makeField(QStringLiteral("sessionReason"), kReasonLength, cash);
    reasonLabel->setBuddy(m_reason);
    cashSide->addWidget(m_reason);
    m_cashError = ui::makeLabel(QStringLiteral("sessionCashError"), modal_style::error(), cash);
    cashSide->addWidget(m_cashError);
    cashSide->addStretch(1);
    cashColumns->addLayout(cashSide, 1);
    m_pages->addWidget(cash);

    // Close.
    auto* closing = new QWidget(m_pages);
    auto* closeColumn = new QVBoxLayout(closing);
    closeColumn->setContentsMargins(0, 0, 0, 0);
    m_unsent = ui::makeLabel(QStringLiteral("sessionCloseUnsent"), modal_style::warning(), closing);
    closeColumn->addWidget(m_unsent);
    m_closeForm = new QWidget(closing);
    auto* formColumns = new QHBoxLayout(m_closeForm);
    formColumns->setContentsMargins(0, 0, 0, 0);
    formColumns->setSpacing(theme::kSpace28);
    m_countPad = new Keypad(m_closeForm);
    m_countPad->setDecimals(true);
    m_countPad->setMaxLength(12);
    m_countPad->setOkText(i18n::t(QStringLiteral("session.close_button")));
    m_countPad->setFixedWidth(kKeypadWidth);
    // The minimum height is appended after the danger style, so the restyled key keeps a keypad
    // key's size.
    m_countPad->okButton()->setStyleSheet(
        modal_style::dangerButton() +
        theme::sheet(QStringLiteral(" QPushButton { min-height: @touchKey; }")));
    formColumns->addWidget(m_countPad);
    auto* closeSide = new QVBoxLayout();
    closeSide->setSpacing(theme::kSpace10);
    auto* countHint =
        ui::makeLabel(QStringLiteral("sessionCountHint"), modal_style::hint(), m_closeForm);
    countHint->setText(i18n::t(QStringLiteral("session.count_hint")));
    closeSide->addWidget(countHint);
    auto* notesLabel = ui::makeLabel(
        QStringLiteral("sessionNotesLabel"),
        theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 600;")), m_closeForm);
    notesLabel->setText(i18n::t(QStringLiteral("session.notes")));
    closeSide->addWidget(notesLabel);
    m_notes = makeField(QStringLiteral("sessionNotes"), kNotesLength, m_closeForm);
    notesLabel->setBuddy(m_notes);
    closeSide->addWidget(m_notes);
    closeSide->addStretch(1);
    formColumns->addLayout(closeSide, 1);
    closeColumn->addWidget(m_closeForm, 1);
    // Outside the form: a close that lost the connection hides the form but
    // still says what happened.
    m_closeError =
        ui::makeLabel(QStringLiteral("sessionCloseError"), modal_style::error(), closing);
    closeColumn->addWidget(m_closeError);
    // With the form visible its stretch of 1 takes the free room. Once the form is hidden this
    // spacer takes it, and the messages stay at the top.
    closeColumn->addStretch(0);
    m_pages->addWidget(closing);

    connect(m_cashIn, &QPushButton::clicked, this, [this] { showPage(Page::CashIn); });
    connect(m_cashOut, &QPushButton::clicked, this, [this] { showPage(Page::CashOut); });
    connect(m_close, &QPushButton::clicked, this, [this] { showPage(Page::Close); });
    // The saved message belongs to the movement before, so it goes before another action starts.
    // The refresh button does the same.
    connect(m_drawer, &QPushButton::clicked, this, [this] {
        m_saved->hide();
        m_runner->run([self = QPointer<SessionOverlay>(this)] { return openDrawer(self); });
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        m_saved->hide();
        m_runner->run([self = QPointer<SessionOverlay>(this)] { return readAgain(self); });
    });
    connect(m_cashPad, &Keypad::submitted, this, &SessionOverlay::submitCash);
    // The OK key depends on both the amount and the reason, so an edit to either one has to run
    // refresh.
    connect(m_cashPad, &Keypad::textChanged, this, &SessionOverlay::refresh);
    connect(m_reason, &QLineEdit::textChanged, this, &SessionOverlay::refresh);
    // Return in the reason field submits without passing through the OK key, so the key's disabled
    // state does not cover this path and submitCash checks everything itself.
    connect(m_reason, &QLineEdit::returnPressed, this, &SessionOverlay::submitCash);
    connect(m_countPad, &Keypad::submitted, this, &SessionOverlay::submitClose);
    connect(m_runner, &ActionRunner::busyChanged, this, &SessionOverlay::refresh);
    connect(m_runner, &ActionRunner::errorChanged, this, &SessionOverlay::refresh);
    connect(&engine, &Engine::changed, this, [this] {
        // Closed elsewhere (another device, the web panel): nothing left to act on.
        const EngineState& state = m_engine.state();
        // The overlay's own close can clear the session while closeTill still waits for its
        // result. Rejecting then would dismiss the dialog before the summary is sent, hence the
        // test of m_closing.
        if (state.session.is_null() && !m_closing) {
            reject();
            return;
        }
        // A sale just ended, or queued sales and movements reached the server:
        // the session's figures have moved.
        const bool saleEnded = m_wasCharging && !state.charging;
        // Only a falling count asks for new figures: from 3 to 1 something has left the queue,
        // while from 1 to 2 a new event has merely joined it.
        const bool eventsSent = state.unsent < m_lastUnsent;
        // The old values are replaced after both comparisons and whether or not the overlay is
        // visible, so each change is measured against the one just before. What happens while it
        // is hidden is made up for by the read in showEvent.
        m_wasCharging = state.charging;
        m_lastUnsent = state.unsent;
        if ((saleEnded || eventsSent) && isVisible()) readFiguresQuietly();
        refresh();
    });
    // Starting from the current state keeps the first engine change from being taken for an ended
    // sale or a sent event.
    m_wasCharging = engine.state().charging;
    m_lastUnsent = engine.state().unsent;
    showPage(Page::Menu);
}

// Gives the button that leads to a page. The menu has none, so callers must expect a null pointer
// for it.
QPushButton* SessionOverlay::menuButton(Page page) const {
    switch (page) {
        case Page::CashIn:
            return m_cashIn;
        case Page::CashOut:
            return m_cashOut;
        case Page::Close:
            return m_close;
        case Page::Menu:
            break;
    }
    return nullptr;
}

// refresh writes the same error into all three labels, so the page decides which one counts.
// isVisibleTo leaves out labels on stack pages not selected, yet works while the overlay itself is
// not on show.
QString SessionOverlay::errorText() const {
    for (QLabel* label : {m_menuError, m_cashError, m_closeError}) {
        if (label->isVisibleTo(this) && !label->text().isEmpty()) return label->text();
    }
    return {};
}

QString SessionOverlay::savedText() const {
    return m_saved->isHidden() ? QString() : m_saved->text();
}

bool SessionOverlay::busy() const {
    return m_runner->busy();
}

// For changes asked for by the user. A coroutine still running under m_runner has to call
// switchTo, because this method would return without doing anything.
void SessionOverlay::showPage(Page page) {
    if (m_runner->busy()) return;  // the page of a running action stays
    switchTo(page);
}

void SessionOverlay::switchTo(Page page) {
    // Set before the error is cleared, since a refresh triggered by errorChanged reads m_page.
    m_page = page;
    // All pages share the runner's error, so a failure on the page being left must not appear on
    // the next one.
    m_runner->clearError();
    switch (page) {
        case Page::Menu:
            setTitle(i18n::t(QStringLiteral("session.title")));
            m_pages->setCurrentIndex(0);
            break;
        case Page::CashIn:
        case Page::CashOut:
            setTitle(i18n::t(page == Page::CashIn ? QStringLiteral("session.cash_in")
                                                  : QStringLiteral("session.cash_out")));
            // Cash in and cash out share this page and differ only in m_page and the title.
            // Clearing both fields keeps an amount typed for one direction from being submitted
            // for the other.
            m_cashPad->clear();
            m_reason->clear();
            m_saved->hide();
            m_pages->setCurrentIndex(1);
            break;
        case Page::Close:
            setTitle(i18n::t(QStringLiteral("session.close")));
            m_countPad->clear();
            m_notes->clear();
            m_saved->hide();
            m_pages->setCurrentIndex(2);
            break;
    }
    refresh();
}

// Records the movement, renews the figures when online and returns to the menu with a message. If
// cashMovement throws, the task ends before switchTo, so the page stays with the amount and reason
// typed and the runner's error is shown there.
QCoro::Task<void> SessionOverlay::moveCash(QPointer<SessionOverlay> self, std::string type,
                                           double amount, std::string reason) {
    auto moving = self->m_engine.outbox().cashMovement(std::move(type), amount, std::move(reason));
    const bool offline = co_await std::move(moving);
    if (!self) co_return;
    if (!offline) {
        // The figures of the menu include the movement just made.
        try {
            auto reading = self->m_engine.outbox().refreshSession();
            co_await std::move(reading);
        } catch (...) {
            // Only the figures stay behind; the movement is recorded.
        }
        // The second co_await is another point at which the overlay may have been destroyed, so
        // self is tested once more.
        if (!self) co_return;
    }
    // The runner is still busy with this very task, so showPage would refuse. The message is set
    // after the switch, once the menu is the current page.
    self->switchTo(Page::Menu);
    self->m_saved->setText(i18n::t(offline ? QStringLiteral("session.saved_offline")
                                           : QStringLiteral("session.saved")));
    self->m_saved->show();
}

QCoro::Task<void> SessionOverlay::openDrawer(QPointer<SessionOverlay> self) {
    // The drawer-only job on the configured printer (or the opener set instead).
    co_await self->m_engine.printing().openDrawer();
}

// Makes the same call as the quiet read, but under m_runner, so the buttons wait for it and a
// failure reaches the menu's error label.
QCoro::Task<void> SessionOverlay::readAgain(QPointer<SessionOverlay> self) {
    auto reading = self->m_engine.outbox().refreshSession();
    co_await std::move(reading);
}

// Each showing asks for new figures, since the change handler skips the read while the overlay is
// not visible.
void SessionOverlay::showEvent(QShowEvent* event) {
    Modal::showEvent(event);
    readFiguresQuietly();
}

// Does nothing offline. A request made during a read only sets m_readPending, because the answer
// under way may be older than the change that caused the request.
void SessionOverlay::readFiguresQuietly() {
    if (!m_engine.state().online) return;
    if (m_reading) {
        m_readPending = true;
        return;
    }
    m_reading = true;
    // Detached, since no caller waits for the result. readFigures catches failures of the read
    // itself.
    startDetached(readFigures(QPointer<SessionOverlay>(this)), "SessionOverlay::readFigures");
}

QCoro::Task<void> SessionOverlay::readFigures(QPointer<SessionOverlay> self) {
    bool again = true;
    while (again && self) {
        // Reset before the read starts, so a request arriving during the co_await is kept for the
        // next pass. Three requests during one read still cause a single further pass.
        self->m_readPending = false;
        try {
            auto reading = self->m_engine.outbox().refreshSession();
            co_await std::move(reading);
        } catch (...) {
            // The figures stay as last read; the refresh button tells of failures.
        }
        again = self && self->m_readPending;
    }
    // There is no suspension between the last look at m_readPending and this line, so on a single
    // thread no request can slip in between and be lost.
    if (self) self->m_reading = false;
}

QCoro::Task<void> SessionOverlay::closeTill(QPointer<SessionOverlay> self, double counted,
                                            std::string notes) {
    // Raised before closeSession is called, so it already holds when the engine reports the
    // session gone.
    self->m_closing = true;
    std::exception_ptr failure;
    Json closed;
    try {
        auto closing = self->m_engine.outbox().closeSession(counted, std::move(notes));
        closed = co_await std::move(closing);
    } catch (...) {
        // The exception is held back so that m_closing can be lowered first. Left raised after a
        // failed close, it would stop the overlay from dismissing itself when the till is later
        // closed elsewhere.
        failure = std::current_exception();
    }
    if (!self) co_return;
    self->m_closing = false;
    // Thrown again for the runner, whose error refresh shows on the closing page. If the overlay
    // was destroyed meanwhile, the line above has already ended the task.
    if (failure) std::rethrow_exception(failure);
    const double difference = sessions::closedDifference(closed);
    const QString summary =
        i18n::t(QStringLiteral("session.closed_summary"),
                {{QStringLiteral("diff"), stateMoney(self->m_engine.state(), difference)}});
    // The flag marks missing money and is decided in cents: a difference of -5 sets it, 0 and 5 do
    // not. Receivers get the summary before the dialog is accepted.
    emit self->sessionClosed(summary, selling::toCents(difference) < 0);
    self->accept();
}

void SessionOverlay::submitCash() {
    // The page decides the direction of the movement, so the method gives up on a page that has
    // none.
    if (m_page != Page::CashIn && m_page != Page::CashOut) return;
    const std::optional<double> amount = typedAmount(m_cashPad->text());
    const QString reason = m_reason->text().trimmed();
    // Text that is no amount, zero, a negative amount and a reason of blanks alone are dropped
    // silently; refresh keeps the OK key disabled for the same cases.
    if (!amount || *amount <= 0 || reason.isEmpty()) return;
    const std::string type = m_page == Page::CashIn ? "in" : "out";
    // Everything is captured by value, so later edits to the fields cannot alter the movement
    // being sent.
    m_runner->run([self = QPointer<SessionOverlay>(this), type, value = *amount,
                   text = reason.toStdString()] { return moveCash(self, type, value, text); });
}

// Repeats the conditions under which refresh hides the form, and checks them against the engine
// state at the moment of submitting. An empty entry closes with a count of 0; the notes may be
// empty.
void SessionOverlay::submitClose() {
    const EngineState& state = m_engine.state();
    if (m_page != Page::Close || state.unsent > 0 || !state.online) return;
    const std::optional<double> counted = typedAmount(m_countPad->text());
    if (!counted) return;
    m_runner->run(
        [self = QPointer<SessionOverlay>(this), value = *counted,
         text = m_notes->text().trimmed().toStdString()] { return closeTill(self, value, text); });
}

void SessionOverlay::refresh() {
    const EngineState& state = m_engine.state();
    const bool busy = m_runner->busy();
    // An error from before is blank during an action, and since all three error labels take this
    // string they empty together.
    const QString error = busy ? QString() : m_runner->error();

    const Json summary = state.session.is_object() && state.session.contains("summary")
                             ? state.session["summary"]
                             : Json(nullptr);
    const bool hasSummary = summary.is_object();
    if (hasSummary) {
        // The JSON number is read as a double and cut to a whole number, so a count of 12 is shown
        // as "12" before the dot and not with decimals.
        const auto count = static_cast<long long>(number(summary, "sales_count"));
        m_sales->setText(QString::number(count) + QStringLiteral(" · ") +
                         stateMoney(state, number(summary, "sales_total")));
        m_expected->setText(stateMoney(state, number(summary, "expected_cash")));
    }
    for (QLabel* label : {m_salesCaption, m_sales, m_expectedCaption, m_expected}) {
        // Without a summary the captions and values are hidden together, so the text left from an
        // earlier summary is not seen.
        label->setVisible(hasSummary);
    }
    // None of these buttons needs a connection. Close stays enabled offline as well, because its
    // page is where the refusal is explained; only the refresh button below also requires being
    // online.
    for (QPushButton* button : {m_cashIn, m_cashOut, m_drawer, m_close}) button->setEnabled(!busy);
    m_refresh->setEnabled(!busy && state.online);
    m_menuError->setText(error);
    m_menuError->setVisible(m_page == Page::Menu && !error.isEmpty());

    const std::optional<double> amount = typedAmount(m_cashPad->text());
    m_cashPad->setEnabled(!busy);
    // Matches the checks in submitCash: an empty amount counts as 0 and keeps the key off, and so
    // does a reason made of spaces.
    m_cashPad->setOkEnabled(!busy && amount && *amount > 0 &&
                            !m_reason->text().trimmed().isEmpty());
    m_cashPad->setOkText(i18n::t(busy ? QStringLiteral("wait") : QStringLiteral("ok")));
    m_reason->setEnabled(!busy);
    m_cashError->setText(error);
    m_cashError->setVisible(!error.isEmpty());

    // Everything done offline must reach the server before the till closes.
    const bool refused = state.unsent > 0 || !state.online;
    m_unsent->setText(i18n::t(QStringLiteral("session.close_unsent"),
                              {{QStringLiteral("n"), QString::number(state.unsent)}}));
    // Idle with 2 events unsent, the warning naming 2 replaces the form. During an action the form
    // stays even if the connection drops, and the warning waits until the action has ended.
    m_unsent->setVisible(refused && !busy);
    m_closeForm->setVisible(!refused || busy);
    m_countPad->setEnabled(!busy);
    // The typed count is not examined here; submitClose drops text that is no amount.
    m_countPad->setOkEnabled(!busy && !refused);
    m_countPad->setOkText(
        i18n::t(busy ? QStringLiteral("wait") : QStringLiteral("session.close_button")));
    m_notes->setEnabled(!busy);
    m_closeError->setText(error);
    m_closeError->setVisible(!error.isEmpty());
}
