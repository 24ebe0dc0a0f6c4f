/*
 * Lets a deactivated till be forgotten, but only while no charge is unresolved. The constructor
 * builds the card once; after that, refresh() works out what is shown and enabled from the
 * engine's state, the runner and whether the confirmation is open. Checking the pending charge and
 * forgetting the device share one runner, so either task disables the buttons of both. The
 * constructor ends in retranslate(), which ends in refresh(), so the widgets those two touch must
 * exist by then.
 */
#include "ui/account/revoked_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/account.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/account/account_widgets.h"
#include "ui/frame/terminal_banner.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/theme.h"

namespace {

// The card in the middle of the screen.
constexpr int kCardWidth = 680;

}  // namespace

RevokedScreen::RevokedScreen(Engine& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("revoked"));

    QVBoxLayout* card = account_ui::centredCard(this, kCardWidth);
    m_title = account_ui::title(QStringLiteral("revokedTitle"), this);
    m_title->setStyleSheet(theme::sheet(
        QStringLiteral("font-size: @fontScreenTitle; font-weight: 700; color: @error;")));
    m_text = account_ui::text(QStringLiteral("revokedText"), this);
    m_pending = account_ui::warningBox(QStringLiteral("pendingUncertain"), this);
    m_pendingCheck = account_ui::secondaryButton(QStringLiteral("pendingCheck"), this);
    // A card amount in doubt or charged without a sale keeps the device from
    // being forgotten, and this is the only screen left: it is answered here.
    auto* terminalBanner = new TerminalBanner(m_engine, this);
    m_forget = account_ui::dangerButton(QStringLiteral("forget"), this);
    card->addWidget(m_title);
    card->addWidget(m_text);
    card->addWidget(m_pending);
    card->addWidget(m_pendingCheck);
    card->addWidget(terminalBanner);
    card->addSpacing(theme::kSpace8);
    card->addWidget(m_forget);

    // The confirmation, in place of the button.
    m_confirm = new QWidget(this);
    m_confirm->setObjectName(QStringLiteral("forgetConfirm"));
    auto* confirm = new QVBoxLayout(m_confirm);
    confirm->setContentsMargins(0, 0, 0, 0);
    confirm->setSpacing(theme::kSpace10);
    m_confirmText = account_ui::warningBox(QStringLiteral("forgetConfirmText"), m_confirm);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(theme::kSpace12);
    m_confirmNo = account_ui::secondaryButton(QStringLiteral("forgetCancel"), m_confirm);
    // Without this rule the text takes the button's default centring, to suit the half-width
    // button beside it. The replacement matches the exact text, so it does nothing if the shared
    // style spells the rule differently.
    m_confirmNo->setStyleSheet(m_confirmNo->styleSheet().replace(QStringLiteral("text-align: left;"), QString()));
    m_confirmYes = account_ui::dangerButton(QStringLiteral("forgetYes"), m_confirm);
    choices->addWidget(m_confirmNo, 1);
    choices->addWidget(m_confirmYes, 1);
    confirm->addWidget(m_confirmText);
    confirm->addLayout(choices);
    // The hidden flag is also the state: confirming() and refresh() read it back from the widget,
    // and no separate member has to be kept in step.
    m_confirm->hide();
    card->addWidget(m_confirm);

    m_error = account_ui::errorBox(QStringLiteral("revokedError"), this);
    card->addWidget(m_error);

    connect(m_forget, &QPushButton::clicked, this, [this] {
        // An error left from an earlier attempt would otherwise stay on the card under the new
        // question.
        m_runner->clearError();
        m_confirm->show();
        refresh();
    });
    connect(m_confirmNo, &QPushButton::clicked, this, [this] {
        m_confirm->hide();
        refresh();
    });
    connect(m_confirmYes, &QPushButton::clicked, this, [this] {
        // Closed before the task starts, so that refresh() brings m_forget back and it can read
        // "wait" during the work.
        m_confirm->hide();
        m_runner->run([self = QPointer<RevokedScreen>(this)] { return forget(self); });
    });
    connect(m_pendingCheck, &QPushButton::clicked, this, [this] {
        if (m_check) m_runner->run(m_check);
    });
    // The engine's state can change while the confirmation is open, so what may be pressed is
    // worked out again on every change.
    connect(&m_engine, &Engine::changed, this, &RevokedScreen::refresh);
    connect(m_runner, &ActionRunner::busyChanged, this, &RevokedScreen::refresh);
    connect(m_runner, &ActionRunner::errorChanged, this, &RevokedScreen::refresh);
    retranslate();
}

void RevokedScreen::setPendingCheck(PendingCheck check) {
    m_check = std::move(check);
    refresh();
}

bool RevokedScreen::confirming() const {
    // isVisible() would also be false whenever the screen itself is not on display; isHidden()
    // tells only about the confirmation.
    return !m_confirm->isHidden();
}

QString RevokedScreen::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

bool RevokedScreen::busy() const {
    return m_runner->busy();
}

// Static, with a guarded pointer in place of this, because the screen can be destroyed while the
// task waits. self is used only before the co_await.
QCoro::Task<void> RevokedScreen::forget(QPointer<RevokedScreen> self) {
    if (!self) co_return;
    // Unsent work cannot reach the server any more: it goes with the device.
    auto forgetting = self->m_engine.account().forgetDevice(true);
    co_await std::move(forgetting);
}

void RevokedScreen::retranslate() {
    m_title->setText(i18n::t(QStringLiteral("revoked.title")));
    m_text->setText(i18n::t(QStringLiteral("revoked.text")));
    m_pending->setText(i18n::t(QStringLiteral("pending.uncertain")));
    m_pendingCheck->setText(i18n::t(QStringLiteral("pending.check")));
    m_forget->setText(i18n::t(QStringLiteral("settings.forget")));
    m_confirmText->setText(i18n::t(QStringLiteral("revoked.confirm")));
    m_confirmNo->setText(i18n::t(QStringLiteral("tpe.cancel")));
    m_confirmYes->setText(i18n::t(QStringLiteral("ok")));
    refresh();
}

void RevokedScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void RevokedScreen::refresh() {
    const EngineState& state = m_engine.state();
    const bool busy = m_runner->busy();
    const bool unresolved = account::chargeUnresolved(state);
    const bool pending = !state.pending.is_null();
    m_pending->setVisible(pending);
    // The warning needs only a pending charge; the button also needs the function from
    // setPendingCheck(), as it would have nothing to run.
    m_pendingCheck->setVisible(pending && m_check);
    m_pendingCheck->setEnabled(!busy);
    // This comes before the next line, which reads the same flag: a charge that becomes unresolved
    // closes the question and brings m_forget back, disabled. The other way round, both would stay
    // hidden until the next refresh.
    if (unresolved) m_confirm->hide();
    m_forget->setVisible(m_confirm->isHidden());
    m_forget->setEnabled(!busy && !unresolved);
    m_forget->setText(i18n::t(busy ? QStringLiteral("wait") : QStringLiteral("settings.forget")));
    m_confirmYes->setEnabled(!busy && !unresolved);
    account_ui::setBoxText(m_error, busy ? QString() : m_runner->error());
}
