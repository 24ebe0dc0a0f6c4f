/*
 * Builds the pay dialog's widgets and keeps them in step with its state. Typed amounts and the
 * chosen mode land in m_inputs, recompute() derives the figures from them and the cart, and
 * refresh() hands figures, card step, promotions status and error to the panels. Engine changes
 * and a poll timer end in refresh() as well. Two locks guard the rest: busy() stops the dialog
 * from closing, and the wider entriesLocked() stops changes to the mode and the amounts.
 */
#include "ui/selling/pay_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"
#include "ui/selling/pay_amounts.h"
#include "ui/selling/pay_entry_panel.h"
#include "ui/selling/pay_modes.h"
#include "ui/selling/pay_terminal_panel.h"

namespace {

QString confirmStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { background: @paid; color: @onAccent; border: none; border-radius: @radiusL;"
        " font-size: @fontHeading; font-weight: 700; min-height: @touchKey; padding: 0 @space20; }"
        " QPushButton:pressed { background: @paidStrong; }"
        " QPushButton:disabled { background: @lineCool; color: @coolSurface; }"));
}

// The smallest dialog, within the smallest window, and the least its left
// column (modes, figures, notes) takes.
constexpr int kMinimumWidth = 940;
// Against the 1024×640 screen named in build(), 940×600 leaves 84 pixels across and 40 down.
constexpr int kMinimumHeight = 600;
// The entry panel is fixed at 420, so both columns take 820 of the 940 pixels and leave 120 for
// the gap and the margins.
constexpr int kLeftWidth = 400;

// Milliseconds between two looks at the card step; a mark set just after a tick shows about 150 ms
// late.
constexpr int kPollMs = 150;

}  // namespace

// The order counts: currency, stamp duty and mode must be known before recompute(), and build()
// must have made the labels before retranslate() writes to them.
PayDialog::PayDialog(Engine& engine, selling::Cart cart, QWidget* parent)
    : Modal(parent),
      m_engine(engine),
      m_cart(std::move(cart)),
      m_card(std::make_shared<terminal::CardStep>(engine)) {
    setObjectName(QStringLiteral("payDialog"));
    const EngineState& state = engine.state();
    m_currency = terminal::storeCurrency(state);
    if (m_currency.empty()) m_currency = "EUR";
    // Without fiscal data the duty stays off. onEngineChanged() does not ask again, so the answer
    // taken here holds through later engine changes.
    m_stampDuty = state.fiscal && selling::stampDutyApplies(state.fiscal->rules);
    // Noted before the signal is connected, so that onEngineChanged() compares with a real state
    // and not with the member's default.
    m_wasOnline = state.online;
    build();
    connect(&m_engine, &Engine::changed, this, &PayDialog::onEngineChanged);
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    // The card terminal's step changes its marks between awaits: show them.
    connect(m_poll, &QTimer::timeout, this, [this] {
        // With nothing in flight a tick does no work, and the widgets are not rewritten for
        // nothing.
        if (m_running > 0) refresh();
    });
    m_poll->start();
    retranslate();
    // retranslate() has just run refresh() on empty figures; this puts the cart's own in their
    // place.
    recompute();
    startPromotionsCheck();
}

PayDialog::~PayDialog() = default;

void PayDialog::build() {
    // The wrapped texts would otherwise make Qt ask for the height they need
    // at the narrowest width: the window keeps a size that fits a 1024×640
    // screen and the texts wrap inside it.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // With the constraint off the layout no longer imposes a minimum, so one is set by hand.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* columns = new QHBoxLayout();
    columns->setSpacing(theme::kSpace28);
    body()->addLayout(columns, 1);

    // ---- left: modes, amounts, notes, terminal, errors, confirm ----
    // A width of its own, so that its wrapped texts never ask for a window
    // taller than the screen.
    auto* leftBox = new QWidget(this);
    leftBox->setMinimumWidth(kLeftWidth);
    auto* leftColumn = new QVBoxLayout(leftBox);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(theme::kSpace10);
    // Everything above the confirm button scrolls when the terminal's
    // question, the notes and an error together are taller than the window:
    // each text keeps the height it needs and the confirm stays in reach.
    const ui::ScrollingColumn scrolling = ui::scrollingColumn(leftBox, theme::kSpace10, 0);
    scrolling.area->setObjectName(QStringLiteral("payLeftScroll"));
    scrolling.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The dialog's own card shows through: no second background.
    scrolling.area->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this fill on for the widget it is given, so it can only be
    // turned off afterwards.
    scrolling.content->setAutoFillBackground(false);
    QVBoxLayout* left = scrolling.column;
    leftColumn->addWidget(scrolling.area, 1);
    m_modes = new PayModes(this);
    connect(m_modes, &PayModes::chosen, this, &PayDialog::setMode);
    left->addWidget(m_modes);
    m_amounts = new PayAmounts(this);
    left->addWidget(m_amounts);

    m_offlineNote = ui::makeLabel(QStringLiteral("offlineNote"), modal_style::warning(), this);
    left->addWidget(m_offlineNote);
    m_needsAuthorization =
        ui::makeLabel(QStringLiteral("needsAuthorization"), modal_style::warning(), this);
    left->addWidget(m_needsAuthorization);

    m_terminal = new PayTerminalPanel(this);
    connect(m_terminal, &PayTerminalPanel::manualPressed, this, [this] {
        // The refresh must follow by hand: the poll timer redraws only while m_running is above
        // zero.
        m_card->toggleManual();
        refresh();
    });
    connect(m_terminal, &PayTerminalPanel::refundedPressed, this, [this] {
        // The coroutine gets a guarded pointer and its own share of the card step, so it may
        // outlast the dialog: the pointer turns null and the step lives until the coroutine ends.
        // The last argument picks the action, 1 for refunded here and 0 for cancel below.
        startDetached(cardAction(QPointer<PayDialog>(this), m_card, 1), "PayDialog::cardAction");
    });
    connect(m_terminal, &PayTerminalPanel::cancelPressed, this, [this] {
        startDetached(cardAction(QPointer<PayDialog>(this), m_card, 0), "PayDialog::cardAction");
    });
    connect(m_terminal, &PayTerminalPanel::answered, this, [this](bool paid) {
        startDetached(answer(QPointer<PayDialog>(this), m_card, paid), "PayDialog::answer");
    });
    left->addWidget(m_terminal);

    m_promotionsPanel = ui::makeLabel(QStringLiteral("promotions"), modal_style::warning(), this);
    left->addWidget(m_promotionsPanel);
    // Message and retry button share one box, so refresh() shows or hides them together.
    m_failedBox = ui::makeBox(QStringLiteral("promotionsFailed"), this);
    auto* failedLayout = new QHBoxLayout(m_failedBox);
    failedLayout->setContentsMargins(0, 0, 0, 0);
    m_promotionsError =
        ui::makeLabel(QStringLiteral("promotionsError"), modal_style::error(), m_failedBox);
    failedLayout->addWidget(m_promotionsError, 1);
    m_retry =
        ui::makeButton(QStringLiteral("promotionsRetry"), modal_style::linkButton(), m_failedBox);
    connect(m_retry, &QPushButton::clicked, this, &PayDialog::startPromotionsCheck);
    failedLayout->addWidget(m_retry);
    left->addWidget(m_failedBox);

    m_errorLabel = ui::makeLabel(QStringLiteral("error"), modal_style::error(), this);
    left->addWidget(m_errorLabel);
    left->addStretch(1);

    m_confirm = ui::makeButton(QStringLiteral("confirm"), confirmStyle(), this);
    // Enter can press a dialog's default button, so confirm() may also come from the keyboard;
    // while the button is disabled it does not.
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &PayDialog::confirm);
    leftColumn->addWidget(m_confirm);
    columns->addWidget(leftBox, 1);

    // ---- right: what is typed (tendered cash, or the card part) ----
    m_entry = new PayEntryPanel(this);
    connect(m_entry, &PayEntryPanel::tenderedChanged, this, [this](const QString& text) {
        m_inputs.tendered = text;
        recompute();
    });
    connect(m_entry, &PayEntryPanel::cardChanged, this, [this](const QString& text) {
        m_inputs.card = text;
        recompute();
    });
    connect(m_entry, &PayEntryPanel::quickChosen, this, [this](int i) {
        // The index is tested against the current figures because the panel has a fixed set of
        // buttons: with two quick amounts, index 2 is turned away here.
        if (entriesLocked() || i >= static_cast<int>(m_figures.quickTenders.size())) return;
        // The amount goes in through the keypad, so m_inputs changes by the same tenderedChanged
        // route as typed keys.
        m_entry->setTendered(
            selling::tenderEntryText(m_figures.quickTenders[static_cast<std::size_t>(i)]));
    });
    columns->addWidget(m_entry);
}

// In percent. With no operator the limit is 0, the strictest, so a missing operator grants no
// discount.
double PayDialog::sellerLimit() const {
    const auto& op = m_engine.state().operator_;
    return op ? op->max_discount : 0;
}

bool PayDialog::busy() const {
    return m_running > 0 || m_charging || m_card->running() || m_card->resolving();
}

// Wider than busy(): a finished charge, a locked card step, or a charge or bank work the engine
// reports also freezes the entries. The dialog can thus be locked and still not busy, and then
// reject() leaves the decision to the card step.
bool PayDialog::entriesLocked() const {
    const EngineState& state = m_engine.state();
    return busy() || m_charged || m_card->locked() || state.charging || state.bankBusy;
}

// Takes only a mode listed in kPaymentModes. A refused press may already have moved the check
// mark, so refresh() puts it back on the mode in use. The typed texts stay in m_inputs across a
// change of mode.
void PayDialog::setMode(const QString& mode) {
    const std::string wanted = mode.toStdString();
    bool known = false;
    for (std::string_view m : selling::kPaymentModes) known = known || m == wanted;
    if (!known || entriesLocked()) {
        refresh();
        return;
    }
    m_inputs.mode = wanted;
    recompute();
}

// Must follow any change to m_inputs: refresh() alone would show the figures of the previous
// input.
void PayDialog::recompute() {
    m_figures = selling::payFigures(m_cart, m_inputs, m_stampDuty, sellerLimit(), m_currency);
    refresh();
}

void PayDialog::setError(const QString& text) {
    m_error = text;
    refresh();
}

void PayDialog::onEngineChanged() {
    const bool online = m_engine.state().online;
    if (online != m_wasOnline) {
        // Updated before the check starts, so a change signalled from within it does not start a
        // second one.
        m_wasOnline = online;
        // A result is good only for the connection state it was obtained in.
        startPromotionsCheck();
    }
    refresh();
}

// QDialog routes both Escape and the window's close here, so refusing in this one place covers
// both. A busy dialog ignores the request silently; a card step that cannot close yet gives its
// reason as the error text.
void PayDialog::reject() {
    // Never while money may be moving.
    if (busy()) return;
    if (!m_card->canClose()) {
        setError(m_card->closeRefusal());
        return;
    }
    Modal::reject();
}

// Sets the fixed texts only. Those that carry an amount, a percentage or an error are written by
// refresh(), hence the call at the end.
void PayDialog::retranslate() {
    setTitle(i18n::t(QStringLiteral("pay.title")));
    m_offlineNote->setText(i18n::t(QStringLiteral("pay.offline_note")));
    m_promotionsPanel->setText(i18n::t(QStringLiteral("pay.promotions_panel")));
    m_retry->setText(i18n::t(QStringLiteral("pay.promotions_retry")));
    refresh();
}

// Writes the widgets from the members and changes no member, so it can be called at any moment and
// repeatedly.
void PayDialog::refresh() {
    if (!m_confirm) return;
    const EngineState& state = m_engine.state();
    const selling::PayFigures& f = m_figures;
    const bool locked = entriesLocked();
    // Leaves out the card step's own running and resolving, which busy() adds: the entries can be
    // locked while the confirm button does not say "wait".
    const bool inFlight = m_running > 0 || m_charging;

    m_modes->setState(m_inputs.mode, locked);
    m_amounts->setFigures(f);
    m_offlineNote->setVisible(!state.online);
    m_needsAuthorization->setText(
        i18n::t(QStringLiteral("pay.needs_authorization"),
                {{QStringLiteral("max"), ui::leftToRightRun(percentText(sellerLimit()))}}));
    m_needsAuthorization->setVisible(f.needsAuthorization);

    m_entry->setState(f, m_inputs.mode, locked);
    m_terminal->setState(*m_card, f.cardCents, inFlight, m_charging);

    const selling::PromotionsStatus promotions = m_promotions.status();
    m_promotionsPanel->setVisible(promotions == selling::PromotionsStatus::Some);
    m_failedBox->setVisible(promotions == selling::PromotionsStatus::Failed);
    if (promotions == selling::PromotionsStatus::Failed) {
        m_promotionsError->setText(i18n::errorText(m_promotions.error()));
    }

    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());

    m_confirm->setText(inFlight ? i18n::t(QStringLiteral("wait"))
                                : i18n::t(QStringLiteral("pay.confirm"),
                                          {{QStringLiteral("amount"),
                                            ui::leftToRightRun(f.amountDueText)}}));
    // The discount dialog counts as open until it is deleted, when its QPointer clears itself.
    // f.needsAuthorization is not among the conditions, so confirm() can be pressed with a
    // discount over the seller's limit.
    m_confirm->setEnabled(!inFlight && !m_charged && !m_discount && !m_card->questionOpen() &&
                          m_promotions.allowsCharge(state.online));
}

void PayDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    Modal::changeEvent(event);
}
