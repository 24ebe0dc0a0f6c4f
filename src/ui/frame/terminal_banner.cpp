/*
 * Asks the cashier to settle a card payment that is still open, and shows nothing when
 * terminal::bannerFor() finds none. The buttons start coroutines through one ActionRunner, which
 * write the answer to the engine's card records. Changes of the engine, the runner's busy state
 * and its error all end in refresh(), which rebuilds the visible state from scratch, so no button
 * handler touches the labels itself.
 */
#include "ui/frame/terminal_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/card_step.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/theme.h"

namespace {

QString bannerButtonStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontBody; font-weight: 600; border: @stroke solid @warningLine;"
        " border-radius: @radiusS; background: @surface; color: @warningInk; min-height: @touch;"
        " padding: 0 @space12; }"
        " QPushButton:pressed { background: @warningPressed; }"
        " QPushButton:disabled { color: @warningFadedInk; border-color: @warningFadedLine; }"));
}

}  // namespace

TerminalBanner::TerminalBanner(Engine& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("terminalBanner"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(theme::sheet(
        QStringLiteral("#terminalBanner { background: @pendingBg; border-radius: @radiusM; }"
                       "#terminalBanner QLabel { color: @warningInk; }")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpace12, theme::kSpace10, theme::kSpace12, theme::kSpace10);
    layout->setSpacing(theme::kSpace8);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("terminalBannerText"));
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(theme::sheet(QStringLiteral("color: @error; font-weight: 600;")));
    layout->addWidget(m_error);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(theme::kSpace8);
    m_wasPaid = new QPushButton(this);
    m_wasPaid->setObjectName(QStringLiteral("bannerWasPaid"));
    m_wasNotPaid = new QPushButton(this);
    m_wasNotPaid->setObjectName(QStringLiteral("bannerWasNotPaid"));
    m_refunded = new QPushButton(this);
    m_refunded->setObjectName(QStringLiteral("bannerRefunded"));
    for (QPushButton* button : {m_wasPaid, m_wasNotPaid, m_refunded}) {
        button->setStyleSheet(bannerButtonStyle());
        buttons->addWidget(button, 1);
    }
    layout->addLayout(buttons);

    // The task gets a QPointer and not `this`, because it is a coroutine that can outlast the
    // click that started it.
    connect(m_wasPaid, &QPushButton::clicked, this, [this] {
        m_runner->run([self = QPointer<TerminalBanner>(this)] { return resolve(self, true); });
    });
    connect(m_wasNotPaid, &QPushButton::clicked, this, [this] {
        m_runner->run([self = QPointer<TerminalBanner>(this)] { return resolve(self, false); });
    });
    connect(m_refunded, &QPushButton::clicked, this, [this] {
        m_runner->run([self = QPointer<TerminalBanner>(this)] { return refunded(self); });
    });
    // Busy and error changes need their own connections: they belong to the runner, and the engine
    // need not change when they do.
    connect(m_runner, &ActionRunner::busyChanged, this, &TerminalBanner::refresh);
    connect(m_runner, &ActionRunner::errorChanged, this, &TerminalBanner::refresh);
    connect(&m_engine, &Engine::changed, this, &TerminalBanner::refresh);
    refresh();
}

// Suppressing only hides: the state is read afresh on release, so an answer given meanwhile leaves
// no old question behind.
void TerminalBanner::setSuppressed(bool suppressed) {
    m_suppressed = suppressed;
    refresh();
}

// isHidden() tells whether this widget itself was hidden, so the text can be read even while the
// parent window is not shown yet. Hidden gives an empty string, since refresh() leaves the last
// text in the label.
QString TerminalBanner::text() const {
    return isHidden() ? QString() : m_text->text();
}

// Static, so the coroutine has no hidden `this`. The engine is fetched before the wait, and
// nothing of the banner is used after it.
QCoro::Task<void> TerminalBanner::resolve(QPointer<TerminalBanner> self, bool paid) {
    Engine* engine = &self->m_engine;
    // Answered meanwhile elsewhere: nothing changes and nothing is shown.
    co_await engine->cardRecords().resolveAttempt(paid);
}

// Clearing the prepaid record tells the till that the charged amount went back to the customer and
// is no longer there for a sale.
QCoro::Task<void> TerminalBanner::refunded(QPointer<TerminalBanner> self) {
    Engine* engine = &self->m_engine;
    co_await engine->cardRecords().setPrepaid(std::nullopt);
}

void TerminalBanner::refresh() {
    const EngineState& state = m_engine.state();
    const terminal::Banner banner = terminal::bannerFor(state);
    const bool shown = !m_suppressed && banner.kind != terminal::Banner::Kind::None;
    setVisible(shown);
    // Labels and buttons are left stale while hidden; they are all set again before the next
    // showing matters.
    if (!shown) return;
    m_text->setText(banner.text);
    const bool enabled = terminal::bannerButtonsEnabled(state, m_runner->busy());
    // An attempt with unknown outcome offers the two answers paid and not paid; the other kind of
    // banner offers only the refund button.
    const bool attempt = banner.kind == terminal::Banner::Kind::Attempt;
    m_wasPaid->setVisible(attempt);
    m_wasNotPaid->setVisible(attempt);
    m_refunded->setVisible(!attempt);
    m_wasPaid->setText(i18n::t(QStringLiteral("tpe.was_paid")));
    m_wasNotPaid->setText(i18n::t(QStringLiteral("tpe.was_not_paid")));
    m_refunded->setText(i18n::t(QStringLiteral("tpe.prepaid_refunded")));
    // All three follow one flag that takes in the runner's busy state, so it covers the hidden
    // buttons as well.
    for (QPushButton* button : {m_wasPaid, m_wasNotPaid, m_refunded}) button->setEnabled(enabled);
    m_error->setText(m_runner->error());
    m_error->setVisible(!m_runner->error().isEmpty());
}

void TerminalBanner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}
