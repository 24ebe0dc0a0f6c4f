#include "ui/selling/pay_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "base/errors.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "selling/pay_confirm.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/keypad.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"
#include "ui/selling/discount_dialog.h"

namespace {

constexpr int kQuickTenders = 5;
constexpr int kPollMs = 150;
constexpr int kEntryLength = 10;

// The server would give this ticket an automatic promotion.
struct PromotionsFound : std::runtime_error {
    PromotionsFound() : std::runtime_error("promotions") {}
};

// The client gives the answer's line discounts; the check reads the answer.
Json promotionsAnswer(Json lineDiscounts) {
    Json answer = Json::object();
    answer["line_discounts"] = std::move(lineDiscounts);
    return answer;
}

QLabel* makeValue(const QString& name, const QString& style, QWidget* parent) {
    QLabel* label = ui::makeLabel(name, style, parent);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::keepLeftToRight(label);
    return label;
}

QString modeButtonStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontControl; font-weight: 600; border: @stroke solid @line;"
        " border-radius: @radiusM; background: @surface; color: @ink; min-height: @touchXl;"
        " padding: 0 @space10; }"
        " QPushButton:checked { border-color: @accent; background: @accentSoft; color: "
        "@accentStrong; }"
        " QPushButton:pressed { background: @accentPressed; }"
        " QPushButton:disabled { color: @disabledInk; border-color: @lineSoft; }"
        " QPushButton:checked:disabled { color: @accentFadedInk; border-color: @accentFadedLine; "
        "}"));
}

QString quickStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontCaption; font-weight: 600; border: @hairline solid "
        "@lineCool;"
        " border-radius: @radiusS; background: @coolSurface; color: @figure; min-height: @touchL;"
        " padding: 0 @space2; }"
        " QPushButton:pressed { background: @accentPressed; }"
        " QPushButton:disabled { color: @disabledInk; }"));
}

QString confirmStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { background: @paid; color: @onAccent; border: none; border-radius: @radiusL;"
        " font-size: @fontHeading; font-weight: 700; min-height: @touchKey; padding: 0 @space20; }"
        " QPushButton:pressed { background: @paidStrong; }"
        " QPushButton:disabled { background: @lineCool; color: @coolSurface; }"));
}

QWidget* box(QWidget* parent, const QString& name) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

}  // namespace

// Counts a confirm route, an answer or a card action as running while it lives.
struct PayDialog::Flight {
    explicit Flight(QPointer<PayDialog> dialog) : dialog(std::move(dialog)) {
        if (this->dialog) {
            ++this->dialog->m_running;
            this->dialog->refresh();
        }
    }
    ~Flight() {
        if (dialog) {
            --dialog->m_running;
            dialog->refresh();
        }
    }
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;
    QPointer<PayDialog> dialog;
};

PayDialog::PayDialog(Engine& engine, selling::Cart cart, QWidget* parent)
    : Modal(parent),
      m_engine(engine),
      m_cart(std::move(cart)),
      m_card(std::make_shared<terminal::CardStep>(engine)) {
    setObjectName(QStringLiteral("payDialog"));
    const EngineState& state = engine.state();
    m_currency = terminal::storeCurrency(state);
    if (m_currency.empty()) m_currency = "EUR";
    if (state.fiscal && state.fiscal->rules.is_object()) {
        const auto found = state.fiscal->rules.find("stamp_duty");
        m_stampDuty = found != state.fiscal->rules.end() && found->is_boolean() && found->get<bool>();
    }
    m_wasOnline = state.online;
    build();
    connect(&m_engine, &Engine::changed, this, &PayDialog::onEngineChanged);
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    // The card terminal's step changes its marks between awaits: show them.
    connect(m_poll, &QTimer::timeout, this, [this] {
        if (m_running > 0) refresh();
    });
    m_poll->start();
    retranslate();
    recompute();
    startPromotionsCheck();
}

PayDialog::~PayDialog() = default;

void PayDialog::build() {
    // The wrapped texts would otherwise make Qt ask for the height they need
    // at the narrowest width: the window keeps a size that fits a 1024×640
    // screen and the texts wrap inside it.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(940, 600);
    auto* columns = new QHBoxLayout();
    columns->setSpacing(28);
    body()->addLayout(columns, 1);

    // ---- left: modes, amounts, notes, terminal, errors, confirm ----
    // A width of its own, so that its wrapped texts never ask for a window
    // taller than the screen.
    auto* leftBox = new QWidget(this);
    leftBox->setMinimumWidth(400);
    auto* left = new QVBoxLayout(leftBox);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(10);
    auto* modes = new QGridLayout();
    modes->setSpacing(8);
    int index = 0;
    for (std::string_view mode : selling::kPaymentModes) {
        const std::string name(mode);
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("mode_") + QString::fromStdString(name));
        button->setCheckable(true);
        button->setAutoExclusive(false);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(modeButtonStyle());
        connect(button, &QPushButton::clicked, this,
                [this, name] { setMode(QString::fromStdString(name)); });
        modes->addWidget(button, index / 3, index % 3);
        m_modes.emplace_back(name, button);
        ++index;
    }
    left->addLayout(modes);

    auto* amounts = new QWidget(this);
    amounts->setObjectName(QStringLiteral("payAmounts"));
    amounts->setAttribute(Qt::WA_StyledBackground);
    amounts->setStyleSheet(theme::sheet(QStringLiteral(
        "#payAmounts { background: @coolSurface; border: @hairline solid @lineCoolSoft;"
        " border-radius: @radiusL; }")));
    auto* amountsLayout = new QVBoxLayout(amounts);
    amountsLayout->setContentsMargins(18, 12, 18, 12);
    amountsLayout->setSpacing(6);
    const auto row = [amounts, amountsLayout](QWidget* holder, QLabel*& label, QLabel*& value,
                                              const QString& name, const QString& style) {
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 0, 0, 0);
        label = ui::makeLabel(name + QStringLiteral("Label"),
                              theme::sheet(QStringLiteral("font-size: @fontControl;")), holder);
        value = makeValue(name, style, holder);
        line->addWidget(label, 1);
        line->addWidget(value);
        if (holder == amounts) {
            amountsLayout->addLayout(line);
        } else {
            static_cast<QVBoxLayout*>(holder->layout())->addLayout(line);
        }
    };
    row(amounts, m_totalLabel, m_total, QStringLiteral("total"),
        theme::sheet(QStringLiteral("font-size: @fontTitle; font-weight: 800;")));
    m_stampRow = box(amounts, QStringLiteral("stampRow"));
    auto* stampLayout = new QVBoxLayout(m_stampRow);
    stampLayout->setContentsMargins(0, 0, 0, 0);
    row(m_stampRow, m_stampLabel, m_stamp, QStringLiteral("stamp"),
        theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 600;")));
    amountsLayout->addWidget(m_stampRow);
    m_cashRows = box(amounts, QStringLiteral("cashRows"));
    auto* cashLayout = new QVBoxLayout(m_cashRows);
    cashLayout->setContentsMargins(0, 0, 0, 0);
    cashLayout->setSpacing(6);
    row(m_cashRows, m_cashDueLabel, m_cashDue, QStringLiteral("cashDue"),
        theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 700;")));
    row(m_cashRows, m_changeLabel, m_change, QStringLiteral("change"),
        theme::sheet(
            QStringLiteral("font-size: @fontFigure; font-weight: 800; color: @paidStrong;")));
    amountsLayout->addWidget(m_cashRows);
    left->addWidget(amounts);

    m_offlineNote = ui::makeLabel(QStringLiteral("offlineNote"), modal_style::warning(), this);
    left->addWidget(m_offlineNote);
    m_needsAuthorization =
        ui::makeLabel(QStringLiteral("needsAuthorization"), modal_style::warning(), this);
    left->addWidget(m_needsAuthorization);

    auto* terminalRow = new QHBoxLayout();
    terminalRow->setSpacing(8);
    m_terminalLine = ui::makeLabel(
        QStringLiteral("terminalLine"),
        theme::sheet(QStringLiteral("font-size: @fontLead; color: @accentDeep;")), this);
    terminalRow->addWidget(m_terminalLine, 1);
    m_manual = new QPushButton(this);
    m_manual->setObjectName(QStringLiteral("manualLink"));
    m_manual->setStyleSheet(modal_style::linkButton());
    m_manual->setFocusPolicy(Qt::NoFocus);
    connect(m_manual, &QPushButton::clicked, this, [this] {
        m_card->toggleManual();
        refresh();
    });
    terminalRow->addWidget(m_manual);
    left->addLayout(terminalRow);

    m_prepaidBox = box(this, QStringLiteral("prepaidBox"));
    auto* prepaidLayout = new QVBoxLayout(m_prepaidBox);
    prepaidLayout->setContentsMargins(0, 0, 0, 0);
    prepaidLayout->setSpacing(6);
    m_prepaidWarning =
        ui::makeLabel(QStringLiteral("prepaidWarning"), modal_style::warning(), m_prepaidBox);
    prepaidLayout->addWidget(m_prepaidWarning);
    m_refunded = new QPushButton(m_prepaidBox);
    m_refunded->setObjectName(QStringLiteral("prepaidRefunded"));
    m_refunded->setStyleSheet(modal_style::button());
    connect(m_refunded, &QPushButton::clicked, this, [this] {
        startDetached(cardAction(QPointer<PayDialog>(this), m_card, 1), "PayDialog::cardAction");
    });
    prepaidLayout->addWidget(m_refunded, 0, Qt::AlignLeft);
    left->addWidget(m_prepaidBox);

    m_waitingBox = box(this, QStringLiteral("waitingBox"));
    auto* waitingLayout = new QHBoxLayout(m_waitingBox);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    m_waiting = ui::makeLabel(
        QStringLiteral("waiting"),
        theme::sheet(
            QStringLiteral("font-size: @fontSection; font-weight: 700; color: @accentStrong;")),
        m_waitingBox);
    waitingLayout->addWidget(m_waiting, 1);
    m_cancel = new QPushButton(m_waitingBox);
    m_cancel->setObjectName(QStringLiteral("terminalCancel"));
    m_cancel->setStyleSheet(modal_style::linkButton());
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        startDetached(cardAction(QPointer<PayDialog>(this), m_card, 0), "PayDialog::cardAction");
    });
    waitingLayout->addWidget(m_cancel);
    left->addWidget(m_waitingBox);

    m_questionBox = box(this, QStringLiteral("questionBox"));
    auto* questionLayout = new QVBoxLayout(m_questionBox);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(8);
    m_question = ui::makeLabel(QStringLiteral("question"), modal_style::warning(), m_questionBox);
    questionLayout->addWidget(m_question);
    auto* answers = new QHBoxLayout();
    answers->setSpacing(10);
    m_wasPaid = new QPushButton(m_questionBox);
    m_wasPaid->setObjectName(QStringLiteral("wasPaid"));
    m_wasPaid->setStyleSheet(modal_style::button());
    connect(m_wasPaid, &QPushButton::clicked, this, [this] {
        startDetached(answer(QPointer<PayDialog>(this), m_card, true), "PayDialog::answer");
    });
    answers->addWidget(m_wasPaid, 1);
    m_wasNotPaid = new QPushButton(m_questionBox);
    m_wasNotPaid->setObjectName(QStringLiteral("wasNotPaid"));
    m_wasNotPaid->setStyleSheet(modal_style::button());
    connect(m_wasNotPaid, &QPushButton::clicked, this, [this] {
        startDetached(answer(QPointer<PayDialog>(this), m_card, false), "PayDialog::answer");
    });
    answers->addWidget(m_wasNotPaid, 1);
    questionLayout->addLayout(answers);
    left->addWidget(m_questionBox);

    m_promotionsPanel = ui::makeLabel(QStringLiteral("promotions"), modal_style::warning(), this);
    left->addWidget(m_promotionsPanel);
    m_failedBox = box(this, QStringLiteral("promotionsFailed"));
    auto* failedLayout = new QHBoxLayout(m_failedBox);
    failedLayout->setContentsMargins(0, 0, 0, 0);
    m_promotionsError =
        ui::makeLabel(QStringLiteral("promotionsError"), modal_style::error(), m_failedBox);
    failedLayout->addWidget(m_promotionsError, 1);
    m_retry = new QPushButton(m_failedBox);
    m_retry->setObjectName(QStringLiteral("promotionsRetry"));
    m_retry->setStyleSheet(modal_style::linkButton());
    connect(m_retry, &QPushButton::clicked, this, &PayDialog::startPromotionsCheck);
    failedLayout->addWidget(m_retry);
    left->addWidget(m_failedBox);

    m_errorLabel = ui::makeLabel(QStringLiteral("error"), modal_style::error(), this);
    left->addWidget(m_errorLabel);
    left->addStretch(1);

    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_confirm->setStyleSheet(confirmStyle());
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &PayDialog::confirm);
    left->addWidget(m_confirm);
    columns->addWidget(leftBox, 1);

    // ---- right: what is typed (tendered cash, or the card part) ----
    auto* right = new QWidget(this);
    right->setFixedWidth(420);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(10);

    m_dueHint = ui::makeLabel(
        QStringLiteral("dueHint"),
        theme::sheet(QStringLiteral("font-size: @fontAmount; font-weight: 800; color: @figure;"
                                    " padding: @space24 0;")),
        right);
    m_dueHint->setAlignment(Qt::AlignCenter);
    ui::keepLeftToRight(m_dueHint);
    rightLayout->addWidget(m_dueHint);

    m_cashColumn = box(right, QStringLiteral("cashColumn"));
    auto* cashColumn = new QVBoxLayout(m_cashColumn);
    cashColumn->setContentsMargins(0, 0, 0, 0);
    cashColumn->setSpacing(10);
    m_tenderedLabel = ui::makeLabel(
        QStringLiteral("tenderedLabel"),
        theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 600;")), m_cashColumn);
    cashColumn->addWidget(m_tenderedLabel);
    auto* quick = new QHBoxLayout();
    quick->setSpacing(5);
    for (int i = 0; i < kQuickTenders; ++i) {
        auto* button = new QPushButton(m_cashColumn);
        button->setObjectName(QStringLiteral("quick%1").arg(i));
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(quickStyle());
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ui::keepLeftToRight(button);
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (entriesLocked() || i >= static_cast<int>(m_figures.quickTenders.size())) return;
            m_tendered->setText(
                selling::tenderEntryText(m_figures.quickTenders[static_cast<std::size_t>(i)]));
        });
        quick->addWidget(button);
        m_quick.push_back(button);
    }
    cashColumn->addLayout(quick);
    m_tendered =
        amountKeypad(m_cashColumn, QStringLiteral("tenderedKeypad"), &selling::PayInputs::tendered);
    cashColumn->addWidget(m_tendered, 1);
    rightLayout->addWidget(m_cashColumn, 1);

    m_cardColumn = box(right, QStringLiteral("cardColumn"));
    auto* cardColumn = new QVBoxLayout(m_cardColumn);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(10);
    m_cardPartLabel = ui::makeLabel(
        QStringLiteral("cardPartLabel"),
        theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 600;")), m_cardColumn);
    cardColumn->addWidget(m_cardPartLabel);
    m_cardPart =
        amountKeypad(m_cardColumn, QStringLiteral("cardKeypad"), &selling::PayInputs::card);
    cardColumn->addWidget(m_cardPart, 1);
    rightLayout->addWidget(m_cardColumn, 1);
    rightLayout->addStretch(0);
    columns->addWidget(right);
}

Keypad* PayDialog::amountKeypad(QWidget* parent, const QString& name,
                                QString selling::PayInputs::*entry) {
    auto* pad = new Keypad(parent);
    pad->setObjectName(name);
    pad->setDecimals(true);
    pad->setMaxLength(kEntryLength);
    pad->okButton()->hide();  // the amount counts as it is typed
    connect(pad, &Keypad::textChanged, this, [this, entry](const QString& text) {
        m_inputs.*entry = text;
        recompute();
    });
    return pad;
}

double PayDialog::sellerLimit() const {
    const auto& op = m_engine.state().operator_;
    return op ? op->max_discount : 0;
}

bool PayDialog::busy() const {
    return m_running > 0 || m_charging || m_card->running() || m_card->resolving();
}

bool PayDialog::entriesLocked() const {
    const EngineState& state = m_engine.state();
    return busy() || m_charged || m_card->locked() || state.charging || state.bankBusy;
}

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

void PayDialog::recompute() {
    m_figures = selling::payFigures(m_cart, m_inputs, m_stampDuty, sellerLimit(), m_currency);
    refresh();
}

void PayDialog::setError(const QString& text) {
    m_error = text;
    refresh();
}

void PayDialog::startPromotionsCheck() {
    const EngineState& state = m_engine.state();
    m_checkedOnline = state.online;
    const std::optional<int> question = m_promotions.start(state.online, state.register_.has_value());
    refresh();
    if (!question) return;
    startDetached(checkPromotions(QPointer<PayDialog>(this), *question, state.register_->id,
                                  selling::promotionsRequestLines(m_cart)),
                  "PayDialog::checkPromotions");
}

QCoro::Task<void> PayDialog::checkPromotions(QPointer<PayDialog> self, int question,
                                             std::string registerId, Json lines) {
    if (!self) co_return;
    Engine* engine = &self->m_engine;
    Json body;
    std::exception_ptr failure;
    try {
        body = promotionsAnswer(co_await engine->track(engine->api().posPromotions(registerId, lines)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // Only the latest question counts; the check itself ignores older answers.
    if (failure) {
        self->m_promotions.fail(question, failure);
    } else {
        self->m_promotions.answer(question, body);
    }
    self->refresh();
}

QCoro::Task<void> PayDialog::recheckPromotions(QPointer<PayDialog> self) {
    if (!self) throw CodeError("not_ready");
    Engine* engine = &self->m_engine;
    const EngineState& state = engine->state();
    if (!state.online || !state.register_) co_return;
    const std::string registerId = state.register_->id;
    Json lines = selling::promotionsRequestLines(self->m_cart);
    Json body;
    try {
        body = promotionsAnswer(co_await engine->track(engine->api().posPromotions(registerId, lines)));
    } catch (const NetworkError&) {
        // Without an answer the check made when the dialog opened stands.
        co_return;
    }
    if (selling::hasPromotions(body)) throw PromotionsFound();
}

void PayDialog::onEngineChanged() {
    const bool online = m_engine.state().online;
    if (online != m_wasOnline) {
        m_wasOnline = online;
        // A result is good only for the connection state it was obtained in.
        startPromotionsCheck();
    }
    refresh();
}

void PayDialog::confirm() {
    if (m_running > 0 || m_charging || m_charged || m_discount) return;
    setError(QString());
    handleStep(false);
}

void PayDialog::handleStep(bool afterAuthorization) {
    const EngineState& state = m_engine.state();
    selling::ConfirmState confirmState;
    confirmState.busy = busy() || m_charged;
    confirmState.promotions_allow = m_promotions.allowsCharge(state.online);
    confirmState.promotions_online = m_checkedOnline;
    confirmState.after_authorization = afterAuthorization;
    confirmState.max_discount = m_figures.maxDiscount;
    confirmState.seller_limit = sellerLimit();
    confirmState.authorized_percent = m_authorizedPercent;
    confirmState.tpe_attempt_unresolved = !state.attempt.is_null();
    confirmState.prepaid_cents = m_card->prepaidInDialog();
    confirmState.terminal_on_cable = terminal::terminalSettings(state.config).onCable();
    confirmState.manual_card = m_card->manualThisTime();
    const selling::ConfirmStep step = selling::nextConfirmStep(m_figures.plan, confirmState);
    switch (step.action) {
        case selling::ConfirmAction::Ignore:
            return;
        case selling::ConfirmAction::ShowError: {
            QVariantMap params;
            if (const auto prepaid = m_card->prepaidInDialog()) {
                params.insert(QStringLiteral("amount"),
                              ui::leftToRightRun(terminal::centsText(*prepaid, m_currency)));
            }
            setError(i18n::t(QString::fromStdString(step.message), params));
            return;
        }
        case selling::ConfirmAction::AskAuthorization:
            askAuthorization();
            return;
        case selling::ConfirmAction::SendToTerminal:
        case selling::ConfirmAction::Charge:
            // The card step decides again with its own marks, and charges at
            // once when the terminal is not to be used.
            startDetached(proceed(QPointer<PayDialog>(this), m_card, m_figures.cardCents,
                                  step.action == selling::ConfirmAction::SendToTerminal &&
                                      step.recheck_promotions),
                          "PayDialog::proceed");
            return;
    }
}

void PayDialog::askAuthorization() {
    const double percent = m_figures.maxDiscount;
    auto* dialog = new DiscountDialog(m_engine, percent, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_discount = dialog;
    connect(dialog, &DiscountDialog::authorized, this,
            [this, percent](const DiscountAuthorization& authorization) {
                m_authorization = authorization;
                m_authorizedPercent = percent;
            });
    connect(dialog, &QDialog::finished, this, [this](int result) {
        m_discount = nullptr;
        refresh();
        // The dialog accepts only once it has authorised: the sale goes on
        // now that it has closed.
        if (result == QDialog::Accepted && !m_running && !m_charged) handleStep(true);
    });
    refresh();
    dialog->open();
}

QCoro::Task<void> PayDialog::proceed(QPointer<PayDialog> self,
                                     std::shared_ptr<terminal::CardStep> card,
                                     selling::Cents cardCents, bool recheck) {
    if (!self) co_return;
    const Flight flight(self);
    terminal::CardStep::Recheck check;
    if (recheck) check = [self] { return recheckPromotions(self); };
    terminal::StepResult result;
    QString failure;
    try {
        result = co_await card->confirm(cardCents, Json(), check);
    } catch (const PromotionsFound&) {
        failure = i18n::t(QStringLiteral("pay.promotions_panel"));
    } catch (...) {
        failure = i18n::errorText(std::current_exception());
    }
    co_await settleStep(self, result, failure);
}

// What a terminal step left: its failure as the dialog's error, the sale
// charged, or the step's own line or question.
QCoro::Task<void> PayDialog::settleStep(QPointer<PayDialog> self, terminal::StepResult result,
                                        QString failure) {
    if (!self) co_return;
    if (!failure.isEmpty()) {
        self->setError(failure);
        co_return;
    }
    if (result.kind == terminal::StepResult::Kind::Charge) {
        co_await chargeSale(self, result.bankCents);
        co_return;
    }
    self->afterStep(result);
}

QCoro::Task<void> PayDialog::answer(QPointer<PayDialog> self,
                                    std::shared_ptr<terminal::CardStep> card, bool paid) {
    if (!self || card->resolving()) co_return;
    const Flight flight(self);
    self->setError(QString());
    terminal::StepResult result;
    QString failure;
    try {
        if (paid) {
            result = co_await card->wasPaid();
        } else {
            result = co_await card->wasNotPaid();
        }
    } catch (...) {
        failure = i18n::errorText(std::current_exception());
    }
    co_await settleStep(self, result, failure);
}

QCoro::Task<void> PayDialog::cardAction(QPointer<PayDialog> self,
                                        std::shared_ptr<terminal::CardStep> card, int action) {
    if (!self) co_return;
    if (action == 0) {
        // The terminal's cancel runs beside the payment it stops.
        co_await card->cancel();
        co_return;
    }
    const Flight flight(self);
    QString failure;
    try {
        co_await card->prepaidRefunded();
    } catch (...) {
        failure = i18n::errorText(std::current_exception());
    }
    if (self) self->setError(failure);
}

QCoro::Task<void> PayDialog::chargeSale(QPointer<PayDialog> self,
                                        std::optional<selling::Cents> bankCents) {
    if (!self || self->m_charging || self->m_charged) co_return;
    const Flight flight(self);
    Engine* engine = &self->m_engine;
    std::shared_ptr<terminal::CardStep> card = self->m_card;
    self->m_charging = true;
    card->setCharging(true);
    self->refresh();
    selling::Cart cart = self->m_cart;
    selling::PaymentPlan plan = self->m_figures.plan;
    std::optional<DiscountAuthorization> authorization = self->m_authorization;
    std::optional<bool> onlineAtCheck = self->m_checkedOnline;
    selling::ChargeResult result;
    std::exception_ptr failure;
    try {
        auto charging = engine->charge(std::move(cart), std::move(plan), std::move(authorization),
                                       bankCents, onlineAtCheck);
        result = co_await std::move(charging);
    } catch (...) {
        failure = std::current_exception();
    }
    card->setCharging(false);
    if (!self) co_return;
    self->m_charging = false;
    if (!failure) {
        self->m_charged = true;
        emit self->charged(result);
        if (self) self->QDialog::done(QDialog::Accepted);
        co_return;
    }
    bool uncertain = false;
    try {
        std::rethrow_exception(failure);
    } catch (const CodeError& error) {
        uncertain = error.code() == selling::kUncertain;
    } catch (...) {
    }
    if (uncertain) {
        // Not an error: the pending charge banner explains, and the sale's
        // fate is settled when the connection comes back.
        self->m_charged = true;
        emit self->uncertain();
        if (self) self->QDialog::done(QDialog::Rejected);
        co_return;
    }
    self->setError(i18n::errorText(failure));
}

void PayDialog::afterStep(const terminal::StepResult& result) {
    if (result.kind == terminal::StepResult::Kind::Message) {
        setError(result.text);
    } else {
        refresh();
    }
}

void PayDialog::reject() {
    // Never while money may be moving.
    if (busy()) return;
    if (!m_card->canClose()) {
        setError(m_card->closeRefusal());
        return;
    }
    Modal::reject();
}

void PayDialog::retranslate() {
    setTitle(i18n::t(QStringLiteral("pay.title")));
    for (const auto& [name, button] : m_modes) {
        button->setText(i18n::t(QStringLiteral("pay.") + QString::fromStdString(name)));
    }
    m_totalLabel->setText(i18n::t(QStringLiteral("sale.total")));
    m_stampLabel->setText(i18n::t(QStringLiteral("pay.stamp")));
    m_cashDueLabel->setText(i18n::t(QStringLiteral("pay.cash_due")));
    m_changeLabel->setText(i18n::t(QStringLiteral("pay.change")));
    m_offlineNote->setText(i18n::t(QStringLiteral("pay.offline_note")));
    m_tenderedLabel->setText(i18n::t(QStringLiteral("pay.tendered")));
    m_cardPartLabel->setText(i18n::t(QStringLiteral("pay.card_part")));
    m_refunded->setText(i18n::t(QStringLiteral("tpe.prepaid_refunded")));
    m_waiting->setText(i18n::t(QStringLiteral("tpe.waiting")));
    m_cancel->setText(i18n::t(QStringLiteral("tpe.cancel")));
    m_question->setText(i18n::t(QStringLiteral("tpe.uncertain")));
    m_wasPaid->setText(i18n::t(QStringLiteral("tpe.was_paid")));
    m_wasNotPaid->setText(i18n::t(QStringLiteral("tpe.was_not_paid")));
    m_promotionsPanel->setText(i18n::t(QStringLiteral("pay.promotions_panel")));
    m_retry->setText(i18n::t(QStringLiteral("pay.promotions_retry")));
    refresh();
}

void PayDialog::refresh() {
    if (!m_confirm) return;
    const EngineState& state = m_engine.state();
    const selling::PayFigures& f = m_figures;
    const bool locked = entriesLocked();
    const bool inFlight = m_running > 0 || m_charging;

    for (const auto& [name, button] : m_modes) {
        button->setChecked(name == m_inputs.mode);
        button->setEnabled(!locked);
    }
    m_total->setText(f.totalText);
    m_stamp->setText(f.stampText);
    m_stampRow->setVisible(f.stamp > 0);
    m_cashDue->setText(f.cashDueText);
    m_change->setText(f.changeText);
    m_cashRows->setVisible(f.cashInvolved);
    m_offlineNote->setVisible(!state.online);
    m_needsAuthorization->setText(
        i18n::t(QStringLiteral("pay.needs_authorization"),
                {{QStringLiteral("max"), ui::leftToRightRun(percentText(sellerLimit()))}}));
    m_needsAuthorization->setVisible(f.needsAuthorization);

    const bool mixed = m_inputs.mode == selling::kMixed;
    const bool cash = m_inputs.mode == selling::kCash;
    m_cardColumn->setVisible(mixed);
    m_cashColumn->setVisible(cash);
    m_dueHint->setVisible(!mixed && !cash);
    m_dueHint->setText(f.amountDueText);
    for (std::size_t i = 0; i < m_quick.size(); ++i) {
        const bool shown = i < static_cast<std::size_t>(f.quickTenderTexts.size());
        m_quick[i]->setVisible(shown);
        if (shown) m_quick[i]->setText(ui::leftToRightRun(f.quickTenderTexts[static_cast<qsizetype>(i)]));
        m_quick[i]->setEnabled(!locked);
    }
    m_tendered->setEnabled(!locked);
    m_cardPart->setEnabled(!locked);

    const QString line = m_card->line(f.cardCents);
    m_terminalLine->setText(line);
    m_terminalLine->setVisible(!line.isEmpty());
    const std::optional<QString> manual = m_card->manualLink(f.cardCents);
    m_manual->setVisible(manual.has_value() && !inFlight);
    if (manual) m_manual->setText(*manual);
    const std::optional<QString> prepaid = m_card->prepaidWarning();
    m_prepaidBox->setVisible(prepaid.has_value());
    if (prepaid) m_prepaidWarning->setText(*prepaid);
    m_refunded->setEnabled(!inFlight);
    m_waitingBox->setVisible(m_card->waiting());
    m_questionBox->setVisible(m_card->questionOpen());
    m_wasPaid->setEnabled(!m_card->resolving() && !m_charging);
    m_wasNotPaid->setEnabled(!m_card->resolving() && !m_charging);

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
    m_confirm->setEnabled(!inFlight && !m_charged && !m_discount && !m_card->questionOpen() &&
                          m_promotions.allowsCharge(state.online));
}

void PayDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    Modal::changeEvent(event);
}
