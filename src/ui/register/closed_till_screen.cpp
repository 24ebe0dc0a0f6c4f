/*
 * Builds the page that opens the till and keeps it in step with the engine. The keypad's text goes
 * through submit, which turns it into an amount and hands the open coroutine to m_runner; the
 * check button hands over check in the same way. Busy and error changes of the runner and
 * Engine::changed all lead to refresh, which works out again from the engine state and the runner
 * what is shown and enabled. The notice comes from outside through setNotice, and refresh only
 * takes it away.
 */
#include "ui/register/closed_till_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/engine.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/keypad.h"
#include "ui/kit/layouts.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"

namespace {

// The texts wrap to the keypad's column; the keypad keeps keys a finger can hit.
constexpr int kTextWidth = 420;
constexpr int kKeypadWidth = 380;
constexpr int kKeypadHeight = 440;

}  // namespace

ClosedTillScreen::ClosedTillScreen(Engine& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("closedTillScreen"));

    // Two columns, the texts beside the keypad, so that the screen fits the
    // smallest window the till runs in.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(theme::kSpace32, theme::kSpace24, theme::kSpace32, theme::kSpace24);
    outer->setSpacing(theme::kSpace40);
    outer->addStretch(1);
    auto* column = new QVBoxLayout();
    column->setSpacing(theme::kSpace16);
    outer->addLayout(column, 0);

    m_notice = ui::makeLabel(QStringLiteral("closedNotice"), modal_style::success(), this);
    m_notice->hide();
    column->addWidget(m_notice);
    auto* title = ui::makeLabel(
        QStringLiteral("closedTitle"),
        theme::sheet(QStringLiteral("font-size: @fontWelcome; font-weight: 700;")), this);
    title->setText(i18n::t(QStringLiteral("session.closed")));
    column->addWidget(title);
    m_hint = ui::makeLabel(QStringLiteral("closedHint"), modal_style::hint(), this);
    m_hint->setText(i18n::t(QStringLiteral("session.open_hint")));
    column->addWidget(m_hint);
    m_offline = ui::makeLabel(QStringLiteral("closedOffline"), modal_style::warning(), this);
    m_offline->setText(i18n::t(QStringLiteral("session.offline_closed")));
    column->addWidget(m_offline);
    m_error = ui::makeLabel(QStringLiteral("closedError"), modal_style::error(), this);
    column->addWidget(m_error);
    m_check = new QPushButton(i18n::t(QStringLiteral("session.check")), this);
    m_check->setObjectName(QStringLiteral("closedCheck"));
    m_check->setStyleSheet(modal_style::linkButton());
    column->addWidget(m_check, 0, Qt::AlignLeading);
    column->addStretch(1);
    for (QLabel* text : {title, m_hint, m_offline, m_error}) text->setMaximumWidth(kTextWidth);

    m_keypad = new Keypad(this);
    m_keypad->setDecimals(true);
    m_keypad->setMaxLength(12);
    m_keypad->setOkText(i18n::t(QStringLiteral("session.open")));
    m_keypad->setFixedWidth(kKeypadWidth);
    m_keypad->setMinimumHeight(kKeypadHeight);
    outer->addWidget(m_keypad, 0, Qt::AlignTop);
    outer->addStretch(1);

    connect(m_keypad, &Keypad::submitted, this, &ClosedTillScreen::submit);
    connect(m_check, &QPushButton::clicked, this, [this] {
        m_runner->run([self = QPointer<ClosedTillScreen>(this)] { return check(self); });
    });
    connect(m_runner, &ActionRunner::busyChanged, this, &ClosedTillScreen::refresh);
    connect(m_runner, &ActionRunner::errorChanged, this, &ClosedTillScreen::refresh);
    connect(&engine, &Engine::changed, this, &ClosedTillScreen::refresh);
    // The signals report later changes only, so this first call sets which parts are shown for the
    // state the engine is in now.
    refresh();
}

// isHidden reads the label's own flag, so the answer does not depend on the screen being on show.
// The label keeps its text while refresh hides it, which is why the flag is tested first.
QString ClosedTillScreen::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

bool ClosedTillScreen::busy() const {
    return m_runner->busy();
}

// One label serves both tones, so the style is set on each call and a shortage's colours do not
// stay for the next notice. An empty text hides the line.
void ClosedTillScreen::setNotice(const QString& text, bool shortage) {
    m_notice->setStyleSheet(shortage ? modal_style::warning() : modal_style::success());
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

// self is used only before the co_await, so nothing here touches the screen if it is destroyed
// while the outbox works. The same holds for check.
QCoro::Task<void> ClosedTillScreen::open(QPointer<ClosedTillScreen> self, double amount) {
    auto opening = self->m_engine.outbox().openSession(amount);
    co_await std::move(opening);
}

QCoro::Task<void> ClosedTillScreen::check(QPointer<ClosedTillScreen> self) {
    auto reading = self->m_engine.outbox().refreshSession();
    co_await std::move(reading);
}

void ClosedTillScreen::submit(const QString& text) {
    // An empty entry opens with nothing in the drawer.
    const double amount = text.isEmpty() ? 0.0 : selling::parseAmountEntry(text).value_or(-1.0);
    // Text that cannot be read as an amount has become -1 by now, so this one test drops it
    // together with negative amounts, while an empty entry is 0 and passes.
    if (amount < 0) return;
    // Hidden before the action starts, so the notice is gone even when the opening then fails.
    m_notice->hide();
    m_runner->run([self = QPointer<ClosedTillScreen>(this), amount] { return open(self, amount); });
}

void ClosedTillScreen::refresh() {
    // The summary of the last close belongs to that close only, and the cash
    // typed to open belongs to that opening: the next one starts from nothing.
    if (m_engine.state().session.is_object()) {
        // This runs on every refresh while a session is open, so both calls must stay harmless
        // when repeated.
        setNotice(QString());
        m_keypad->clear();
    }
    const bool online = m_engine.state().online;
    const bool busy = m_runner->busy();
    m_hint->setVisible(online);
    m_offline->setVisible(!online);
    m_keypad->setVisible(online);
    // Disabled and not hidden while an action runs: the keypad keeps its place and its OK key
    // shows the waiting text.
    m_keypad->setEnabled(!busy);
    m_keypad->setOkText(i18n::t(busy ? QStringLiteral("wait") : QStringLiteral("session.open")));
    m_check->setVisible(online);
    m_check->setEnabled(!busy);
    m_error->setText(m_runner->error());
    // Offline the m_offline line takes the place of the error, and during an action the last error
    // is held back.
    m_error->setVisible(online && !busy && !m_runner->error().isEmpty());
}
