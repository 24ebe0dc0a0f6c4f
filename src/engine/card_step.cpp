/*
 * Takes the card part of a sale from the confirm button to a StepResult for the dialog: a message,
 * a charge, a question or an empty result. confirm() lets decidePayment choose, and only a
 * terminal payment goes on to route(), which claims the terminal, records the attempt, sends the
 * amount and passes the answer to afterOutcome(). An accepted amount becomes a prepaid record,
 * while an uncertain one waits in m_question for wasPaid() or wasNotPaid(). The free functions at
 * the end build the till's banner from the same stored records.
 */
#include "engine/card_step.h"

#include <QPointer>
#include <cctype>

#include "i18n/i18n.h"
#include "selling/money.h"

namespace terminal {

namespace {

// Compares currency codes without regard to case, so "EUR" equals "eur"; two empty codes are equal
// too. The casts matter because std::tolower is undefined for negative char values.
bool sameCode(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A non-object, a missing member and a member that is not a string all read as empty, so callers
// need only one fallback.
std::string textMember(const Json& object, const char* name) {
    if (!object.is_object()) return {};
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

StepResult message(const QString& text) {
    StepResult result;
    result.kind = StepResult::Kind::Message;
    result.text = text;
    return result;
}

StepResult charge(std::optional<std::int64_t> bankCents, Json authorization) {
    StepResult result;
    result.kind = StepResult::Kind::Charge;
    result.bankCents = bankCents;
    result.authorization = std::move(authorization);
    return result;
}

// The amount stays one left-to-right run inside the sentence, also in Arabic.
QVariantMap amountParam(const QString& amount) {
    QVariantMap params;
    params.insert(QStringLiteral("amount"), i18n::leftToRightRun(amount));
    return params;
}

}  // namespace

TerminalSettings terminalSettings(const Config& config) {
    TerminalSettings settings;
    if (!config.tpe || !config.tpe->is_object()) return settings;
    const Json& tpe = *config.tpe;
    // Anything but exactly "cable" becomes "none", so a missing or misspelt kind falls back to
    // having no cable terminal.
    settings.kind = textMember(tpe, "kind") == "cable" ? "cable" : "none";
    settings.line = lineRequest(tpe);
    return settings;
}

TerminalRequest payRequest(const TerminalSettings& settings, std::int64_t cents,
                           const std::string& currency) {
    // Starts from a copy of the configured line, so the payment fields set below replace whatever
    // that copy held.
    TerminalRequest request = settings.line;
    request.amount_cents = cents;
    request.currency = currency.empty() ? std::string("eur") : currency;
    request.kind = "payment";
    request.wait_secs = 120;
    return request;
}

// Empty until a tax record is loaded. payRequest and centsText then fall back to eur, while
// currency comparisons use the empty code as it is.
std::string storeCurrency(const EngineState& state) {
    if (!state.fiscal) return {};
    return textMember(state.fiscal->rules, "currency_code");
}

QString centsText(std::int64_t cents, const std::string& currency) {
    // The formatter takes whole units: 1250 cents are passed as 12.5.
    return selling::formatMoney(static_cast<double>(cents) / 100.0, currency.empty() ? "eur" : currency);
}

CardStep::CardStep(Engine& engine) : m_engine(&engine) {
    const EngineState& state = engine.state();
    // A prepaid record whose amount cannot be read pays nothing: the till's
    // banner asks the cashier to refund it.
    if (const auto prepaid = cardRecordFromJson(state.prepaid); prepaid && prepaid->amountKnown()) {
        // A prepaid amount in another currency cannot pay for this sale, so it is left out of the
        // dialog; it stays in the state, where the banner shows it.
        if (sameCode(prepaid->currency, storeCurrency(state))) m_prepaidInDialog = prepaid->cents;
    }
}

QString CardStep::amountText(std::int64_t cents) const {
    std::string currency = m_engine ? storeCurrency(m_engine->state()) : std::string();
    return centsText(cents, currency);
}

// Decides afresh from the current state at each press, so an attempt or a manual choice made since
// the last press counts. Every decision except the terminal route ends here without contacting the
// terminal.
QCoro::Task<StepResult> CardStep::confirm(std::int64_t cardCents, Json authorization,
                                          Recheck recheck) {
    if (!m_engine) co_return StepResult{};
    const EngineState& state = m_engine->state();
    PayDecisionInput input;
    // The record's presence is enough, even when its amount cannot be read.
    input.attemptExists = cardRecordFromJson(state.attempt).has_value();
    input.prepaidInDialog = m_prepaidInDialog;
    input.onCable = terminalSettings(state.config).onCable();
    input.manualThisTime = m_manual;
    input.cardCents = cardCents;
    const PayDecision decision = decidePayment(input);
    switch (decision.kind) {
        case PayDecision::Kind::AttemptOpen:
            co_return message(i18n::t(QStringLiteral("error.tpe_attempt")));
        case PayDecision::Kind::PrepaidMismatch:
            co_return message(i18n::t(QStringLiteral("tpe.prepaid_mismatch"),
                                      amountParam(amountText(*m_prepaidInDialog))));
        case PayDecision::Kind::ChargeNow:
            co_return charge(decision.bankCents, std::move(authorization));
        case PayDecision::Kind::TerminalRoute:
            break;
    }
    StepResult result = co_await route(cardCents, std::move(authorization), std::move(recheck));
    co_return result;
}

QCoro::Task<StepResult> CardStep::route(std::int64_t cardCents, Json authorization,
                                        Recheck recheck) {
    // A second press must not send the amount twice: m_running covers a payment under way, and
    // m_paidNow one already accepted in this dialog.
    if (m_running || m_charging || m_paidNow || !m_engine) co_return StepResult{};
    if (!m_engine->cardRecords().claimBank())
        co_return message(i18n::t(QStringLiteral("error.charging")));
    // No suspension lies between the guard above and this line, so two quick presses cannot both
    // get past it.
    m_running = true;
    // The engine can be destroyed during any wait below. This local pointer then becomes null and
    // is tested before further use.
    QPointer<Engine> engine = m_engine;
    StepResult result;
    // The exception is kept and rethrown at the end, so that the flags and the terminal are
    // released first on every path.
    std::exception_ptr failure;
    try {
        // Nothing has been sent yet: a failed check stops here.
        if (recheck) co_await recheck();
        if (!engine) throw std::runtime_error("not_ready");
        // The amount is written down before it can reach the terminal, so a
        // crash from here on leaves a question, never silence.
        co_await engine->cardRecords().setAttempt(cardCents);
        if (!engine) throw std::runtime_error("not_ready");
        // Read after the waits, so the request uses the configuration and currency in force when
        // it is sent.
        const TerminalSettings settings = terminalSettings(engine->state().config);
        TerminalRequest request = payRequest(settings, cardCents, storeCurrency(engine->state()));
        // Holding a share keeps the port alive until pay() returns, even if the engine lets go of
        // it.
        std::shared_ptr<TerminalPort> port = engine->terminalPort();
        m_waiting = true;
        TerminalOutcome outcome;
        bool answered = false;
        QString callFailure;
        try {
            if (port) {
                outcome = co_await port->pay(std::move(request));
            } else {
                // No terminal in this program: the amount was never sent.
                outcome = TerminalOutcome{TerminalOutcome::Kind::NotSent, "web"};
            }
            answered = true;
        } catch (const std::exception& e) {
            // No outcome: the attempt stays and the next confirm stops on it
            // until the question is answered on the till's banner.
            callFailure = QString::fromUtf8(e.what());
        }
        m_waiting = false;
        // Handled outside the inner try: a failure while recording the outcome must reach the
        // caller as an error and not pass for a call that gave no answer.
        if (answered) {
            result = co_await afterOutcome(std::move(outcome), cardCents, std::move(authorization));
        } else {
            result = message(callFailure);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // However it ended, the terminal is free again.
    m_waiting = false;
    m_running = false;
    if (engine) engine->cardRecords().setBankBusy(false);
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

// Turns the terminal's answer into a change of the stored records and a result for the dialog.
// Refused, not sent and cancelled clear the attempt; accepted makes it prepaid; anything else
// leaves it open. It runs while route() still holds the terminal, and its exceptions go through
// that function's clean-up.
QCoro::Task<StepResult> CardStep::afterOutcome(TerminalOutcome outcome, std::int64_t cardCents,
                                               Json authorization) {
    using Kind = TerminalOutcome::Kind;
    QPointer<Engine> engine = m_engine;
    if (outcome.kind == Kind::Accepted) {
        bool resolved = false;
        try {
            resolved = co_await engine->cardRecords().resolveAttempt(true);
        } catch (...) {
            // The terminal took the money but it could not be written down:
            // the cashier answers the question once the store works again.
            m_question = Question{authorization, cardCents, "save"};
            throw;
        }
        // The attempt was already settled elsewhere, so no charge is returned and the sale does
        // not go on from this answer.
        if (!resolved) co_return message(i18n::t(QStringLiteral("error.tpe_attempt_resolved")));
        // The amount recorded is the card part that was sent, not the
        // terminal's own amount field.
        m_prepaidInDialog = cardCents;
        // Together these two fields let a retried sale use the recorded amount, stop route() from
        // sending again and keep prepaidWarning() quiet about this dialog's own payment.
        m_paidNow = true;
        co_return charge(cardCents, std::move(authorization));
    }
    if (outcome.kind == Kind::Refused) {
        co_await engine->cardRecords().setAttempt(0);
        co_return message(i18n::t(QStringLiteral("tpe.refused")));
    }
    if (outcome.kind == Kind::NotSent) {
        co_await engine->cardRecords().setAttempt(0);
        QVariantMap params;
        params.insert(QStringLiteral("reason"),
                      QString::fromStdString(notSentReason(
                          outcome.reason, i18n::t(QStringLiteral("tpe.busy")).toStdString())));
        co_return message(i18n::t(QStringLiteral("tpe.not_sent"), params));
    }
    if (outcome.kind == Kind::Cancelled) {
        co_await engine->cardRecords().setAttempt(0);
        // The empty result carries no text, so a cancelled payment shows no message.
        co_return StepResult{};
    }
    // Uncertain (or an answer this till does not know): the attempt stays and
    // the cashier is asked.
    m_question = Question{std::move(authorization), cardCents, outcome.reason};
    StepResult result;
    result.kind = StepResult::Kind::Question;
    result.text = i18n::t(QStringLiteral("tpe.uncertain"));
    co_return result;
}

// The cashier confirms that the uncertain amount was paid. The attempt becomes prepaid, and the
// charge returned carries the cents and authorization saved with the question, not the dialog's
// current values. If the store fails, the question remains and can be answered again.
QCoro::Task<StepResult> CardStep::wasPaid() {
    if (!m_question || m_resolving || !m_engine) co_return StepResult{};
    QPointer<Engine> engine = m_engine;
    if (!engine->cardRecords().claimBank())
        co_return message(i18n::t(QStringLiteral("error.charging")));
    // Blocks a second answer to the same question while the store is being written.
    m_resolving = true;
    bool resolved = false;
    std::exception_ptr failure;
    try {
        resolved = co_await engine->cardRecords().resolveAttempt(true);
    } catch (...) {
        failure = std::current_exception();
    }
    m_resolving = false;
    if (engine) engine->cardRecords().setBankBusy(false);
    if (failure) std::rethrow_exception(failure);
    if (!resolved) {
        // Answered elsewhere (the till's banner): nothing is left to answer
        // here, so the dialog must not stay locked on the question.
        if (engine && engine->state().attempt.is_null()) m_question.reset();
        co_return message(i18n::t(QStringLiteral("error.tpe_attempt_resolved")));
    }
    // Copied first, because the reset destroys the stored question and its values are still needed
    // for the charge.
    const Question question = *m_question;
    m_question.reset();
    m_prepaidInDialog = question.cents;
    co_return charge(question.cents, question.authorization);
}

// The cashier says that nothing was paid, so the attempt is settled without leaving a prepaid
// amount. There is no charge to return: the result is empty whether or not this call settled it.
QCoro::Task<StepResult> CardStep::wasNotPaid() {
    if (!m_question || m_resolving || !m_engine) co_return StepResult{};
    QPointer<Engine> engine = m_engine;
    m_resolving = true;
    bool resolved = false;
    std::exception_ptr failure;
    try {
        resolved = co_await engine->cardRecords().resolveAttempt(false);
    } catch (...) {
        failure = std::current_exception();
    }
    m_resolving = false;
    if (failure) std::rethrow_exception(failure);
    // The question also goes when the attempt has already disappeared from the state; otherwise it
    // stays open for another answer.
    if (resolved || (engine && engine->state().attempt.is_null())) m_question.reset();
    co_return StepResult{};
}

// Changes neither the flags nor the attempt. The outcome still arrives through the pay() call that
// route() is waiting for, and the records are settled there.
QCoro::Task<void> CardStep::cancel() {
    // Pressing it late or twice does nothing harmful: the host only sets its
    // cancel flag.
    try {
        if (std::shared_ptr<TerminalPort> port = m_engine ? m_engine->terminalPort() : nullptr)
            port->cancel();
    } catch (...) {
    }
    co_return;
}

QCoro::Task<void> CardStep::prepaidRefunded() {
    QPointer<Engine> engine = m_engine;
    if (!engine) co_return;
    co_await engine->cardRecords().setPrepaid(std::nullopt);
    // Reached only after the stored record is deleted; if that fails, the dialog goes on counting
    // the amount as prepaid.
    m_prepaidInDialog.reset();
}

void CardStep::toggleManual() {
    // The way of paying cannot change once money is already taken for this dialog or while a step
    // holds it locked.
    if (m_prepaidInDialog || locked()) return;
    m_manual = !m_manual;
}

// The order of the tests sets which text wins. With 1250 prepaid and a card part of 1250 it says
// the amount is already paid; with a card part of 1000 it goes on to the manual or the sending
// text. Without a cable terminal or a positive amount there is no line.
QString CardStep::line(std::int64_t cardCents) const {
    if (!m_engine || cardCents <= 0 || !terminalSettings(m_engine->state().config).onCable())
        return {};
    if (m_prepaidInDialog && *m_prepaidInDialog == cardCents)
        return i18n::t(QStringLiteral("tpe.already"), amountParam(amountText(cardCents)));
    if (m_manual) return i18n::t(QStringLiteral("tpe.manual_now"));
    return i18n::t(QStringLiteral("tpe.will_send"), amountParam(amountText(cardCents)));
}

std::optional<QString> CardStep::manualLink(std::int64_t cardCents) const {
    // An empty line already means no cable or nothing to pay. The other two tests match
    // toggleManual(), so the link is offered only when pressing it would have an effect.
    if (line(cardCents).isEmpty() || m_prepaidInDialog || locked()) return std::nullopt;
    return i18n::t(m_manual ? QStringLiteral("tpe.use_cable") : QStringLiteral("tpe.use_manual"));
}

// Warns about an amount left from before this dialog. It reads the record in the current state, so
// the warning ends once that record is gone or the store's currency no longer matches.
std::optional<QString> CardStep::prepaidWarning() const {
    if (!m_engine || !m_prepaidInDialog || m_paidNow) return std::nullopt;
    const EngineState& state = m_engine->state();
    const auto prepaid = cardRecordFromJson(state.prepaid);
    if (!prepaid || !sameCode(prepaid->currency, storeCurrency(state))) return std::nullopt;
    return i18n::t(QStringLiteral("tpe.prepaid"), amountParam(amountText(prepaid->cents)));
}

// Empty text means no refusal; only an unanswered question gives one.
QString CardStep::closeRefusal() const {
    if (m_question) return i18n::t(QStringLiteral("tpe.resolve_first"));
    return {};
}

// An open attempt comes before a prepaid amount: when both exist only the attempt is shown, and
// the prepaid one appears once it is settled. With neither, the banner keeps its default values.
Banner bannerFor(const EngineState& state) {
    Banner banner;
    const std::string store = storeCurrency(state);
    // A damaged record is shown too, without its amount: it blocks charging
    // and forgetting the device, so it must be answerable here.
    const auto recordText = [&store](const CardRecord& record, const QString& key,
                                     const QString& unreadableKey) {
        if (!record.amountKnown()) return i18n::t(unreadableKey);
        // The store's currency is used for the text, and the record's own only while the store's
        // is unknown.
        return i18n::t(
            key, amountParam(centsText(record.cents, store.empty() ? record.currency : store)));
    };
    if (const auto attempt = cardRecordFromJson(state.attempt)) {
        banner.kind = Banner::Kind::Attempt;
        banner.cents = attempt->cents;
        banner.text = recordText(*attempt, QStringLiteral("tpe.attempt_saved"),
                                 QStringLiteral("tpe.attempt_unreadable"));
    } else if (const auto prepaid = cardRecordFromJson(state.prepaid)) {
        banner.kind = Banner::Kind::Prepaid;
        banner.cents = prepaid->cents;
        banner.text = recordText(*prepaid, QStringLiteral("tpe.prepaid"),
                                 QStringLiteral("tpe.prepaid_unreadable"));
    }
    return banner;
}

// During a terminal payment the attempt is already recorded, so the banner can show it. Disabling
// the buttons while bankBusy is set keeps the cashier from answering for a payment still under
// way.
bool bannerButtonsEnabled(const EngineState& state, bool answerRunning) {
    return !answerRunning && !state.bankBusy;
}

}  // namespace terminal
