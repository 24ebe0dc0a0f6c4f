// The pay dialog's way from the confirm button to the engine's charge: the
// promotions check, the seller's authorisation of a large discount, the card
// terminal's steps and the charge itself. The dialog's widgets and figures
// are in pay_dialog.cpp.

#include "ui/selling/pay_dialog.h"

#include <QPointer>
#include <stdexcept>

#include "base/errors.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "selling/pay_confirm.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/selling/discount_dialog.h"

namespace {

// The server would give this ticket an automatic promotion.
struct PromotionsFound : std::runtime_error {
    // The type carries the meaning: `proceed` catches it separately and shows a translated line,
    // so this text is not what the cashier reads.
    PromotionsFound() : std::runtime_error("promotions") {}
};

// The client gives the answer's line discounts; the check reads the answer.
Json promotionsAnswer(Json lineDiscounts) {
    Json answer = Json::object();
    answer["line_discounts"] = std::move(lineDiscounts);
    return answer;
}

}  // namespace

// Counts a confirm route, an answer or a card action as running while it lives.
struct PayDialog::Flight {
    // A count, not a flag, because flights nest: `proceed` holds one while `chargeSale` adds a
    // second, so the count goes 1, 2, 1, 0 and the dialog is free only at the end. In the body
    // `dialog` is the moved-from parameter, hence `this->`.
    explicit Flight(QPointer<PayDialog> dialog) : dialog(std::move(dialog)) {
        if (this->dialog) {
            ++this->dialog->m_running;
            this->dialog->refresh();
        }
    }
    // The dialog may have been destroyed during a wait; the QPointer is then null and there is
    // nothing to count down.
    ~Flight() {
        if (dialog) {
            --dialog->m_running;
            dialog->refresh();
        }
    }
    // A copy would count down twice for one count up.
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;
    QPointer<PayDialog> dialog;
};

// Ignored while a flight runs, once the sale is charged, and while the discount dialog is open, so
// repeated presses do not start a second route.
void PayDialog::confirm() {
    if (m_running > 0 || m_charging || m_charged || m_discount) return;
    setError(QString());
    handleStep(false);
}

// Collects the present state and leaves the decision to `nextConfirmStep`. It runs from the button
// and again after an authorisation, reading everything anew because the state may have changed in
// between.
void PayDialog::handleStep(bool afterAuthorization) {
    const EngineState& state = m_engine.state();
    selling::ConfirmState confirmState;
    confirmState.busy = busy() || m_charged;
    confirmState.promotions_allow = m_promotions.allowsCharge(state.online);
    // The connection state when the check started, which can differ from the present one used just
    // above.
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
                // Records the percent that was asked for, not the current one: after asking at 15
                // it stays 15, and the next step can compare it with the figures of that moment.
                m_authorizedPercent = percent;
            });
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // Cleared on acceptance and on cancel alike, before the sale goes on; while it is set,
        // `confirm` does nothing.
        m_discount = nullptr;
        refresh();
        // The dialog accepts only once it has authorised: the sale goes on
        // now that it has closed.
        if (result == QDialog::Accepted && !m_running && !m_charged) handleStep(true);
    });
    refresh();
    // `open` returns at once; the outcome arrives through the two connections above.
    dialog->open();
}

QCoro::Task<void> PayDialog::proceed(QPointer<PayDialog> self,
                                     std::shared_ptr<terminal::CardStep> card,
                                     selling::Cents cardCents, bool recheck) {
    // The flight lasts until the step is settled, charge included, so no new confirm fits between
    // the terminal's answer and the charge. The shared `card` keeps the card step alive even if
    // the dialog goes away.
    if (!self) co_return;
    const Flight flight(self);
    terminal::CardStep::Recheck check;
    // Left empty when no recheck is wanted. Otherwise the recheck stops the step by throwing
    // PromotionsFound.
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
    // C++ allows no `co_await` inside a catch handler, so the failure is kept as text and settled
    // here.
    co_await settleStep(self, result, failure);
}

// What a terminal step left: its failure as the dialog's error, the sale
// charged, or the step's own line or question.
QCoro::Task<void> PayDialog::settleStep(QPointer<PayDialog> self, terminal::StepResult result,
                                        QString failure) {
    if (!self) co_return;
    // The failure is looked at first: after one, `result` is merely default-constructed and says
    // nothing about the step.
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
    // While an earlier answer is still being resolved, a second one is dropped.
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
    // Action 0 cancels and takes no flight; any other value reports the prepaid amount as
    // refunded.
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
    // An empty text clears the previous error, so success and failure share this line.
    if (self) self->setError(failure);
}

QCoro::Task<void> PayDialog::chargeSale(QPointer<PayDialog> self,
                                        std::optional<selling::Cents> bankCents) {
    // Both marks guard against charging twice. `m_charging` is set below before the first wait, so
    // a second call already finds it.
    if (!self || self->m_charging || self->m_charged) co_return;
    const Flight flight(self);
    Engine* engine = &self->m_engine;
    std::shared_ptr<terminal::CardStep> card = self->m_card;
    self->m_charging = true;
    card->setCharging(true);
    self->refresh();
    // The charge works on copies taken now; later changes to the dialog, or its destruction, do
    // not reach it.
    selling::Cart cart = self->m_cart;
    selling::PaymentPlan plan = self->m_figures.plan;
    std::optional<DiscountAuthorization> authorization = self->m_authorization;
    std::optional<bool> onlineAtCheck = self->m_checkedOnline;
    selling::ChargeResult result;
    std::exception_ptr failure;
    try {
        auto charging = engine->charging().charge(
            std::move(cart), std::move(plan), std::move(authorization), bankCents, onlineAtCheck);
        result = co_await std::move(charging);
    } catch (...) {
        failure = std::current_exception();
    }
    // Done before the check of `self`, because the card step is shared and must lose its mark even
    // when the dialog is gone.
    card->setCharging(false);
    if (!self) co_return;
    self->m_charging = false;
    if (!failure) {
        self->m_charged = true;
        emit self->charged(result);
        // A slot of the signal may have deleted the dialog, hence the new check. The qualified
        // call goes straight to QDialog's own `done`.
        if (self) self->QDialog::done(QDialog::Accepted);
        co_return;
    }
    bool uncertain = false;
    try {
        // Thrown again only to read its code; anything other than `kUncertain` stays an ordinary
        // error.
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
    // `m_charging` is already false and the dialog stays open, so the cashier can confirm again.
    self->setError(i18n::errorText(failure));
}

void PayDialog::afterStep(const terminal::StepResult& result) {
    if (result.kind == terminal::StepResult::Kind::Message) {
        setError(result.text);
    } else {
        refresh();
    }
}

void PayDialog::startPromotionsCheck() {
    const EngineState& state = m_engine.state();
    // Kept for later: `handleStep` passes it to the decision and `chargeSale` to the engine.
    m_checkedOnline = state.online;
    const std::optional<int> question =
        m_promotions.start(state.online, state.register_.has_value());
    refresh();
    // No number means there is nothing to ask. The register is dereferenced below on the strength
    // of `start` having been told whether there is one.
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
        body = promotionsAnswer(
            co_await engine->track(engine->api().posPromotions(registerId, lines)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // Only the latest question counts; the check itself ignores older answers.
    if (failure) {
        // The question's number goes along with a failure as well, so that a late one can be told
        // from the current one.
        self->m_promotions.fail(question, failure);
    } else {
        self->m_promotions.answer(question, body);
    }
    self->refresh();
}

QCoro::Task<void> PayDialog::recheckPromotions(QPointer<PayDialog> self) {
    // Throwing, unlike a plain return, stops the card step that is waiting for this check.
    if (!self) throw CodeError("not_ready");
    Engine* engine = &self->m_engine;
    const EngineState& state = engine->state();
    // Offline or without a register there is nothing to ask, and returning normally lets the
    // payment go on.
    if (!state.online || !state.register_) co_return;
    // A copy, because the engine's state may change during the wait. `self` is not used after it
    // and needs no second check.
    const std::string registerId = state.register_->id;
    Json lines = selling::promotionsRequestLines(self->m_cart);
    Json body;
    try {
        body = promotionsAnswer(
            co_await engine->track(engine->api().posPromotions(registerId, lines)));
    } catch (const NetworkError&) {
        // Without an answer the check made when the dialog opened stands.
        co_return;
    }
    // Reaches `proceed` through the card step. Failures other than a NetworkError take the same
    // way and also end the attempt.
    if (selling::hasPromotions(body)) throw PromotionsFound();
}
