#pragma once
// The card terminal's part of the pay dialog, as logic the dialog calls: what
// its confirm does with the card part, the terminal route (attempt first,
// then the amount to the terminal), the question after an uncertain outcome,
// and the line and warning the dialog shows. It also gives the till's banner
// for an open attempt or a prepaid amount.
//
// A CardStep lives as long as one pay dialog. The dialog keeps it alive while
// a step runs (it cannot be closed then), and charges the sale itself when a
// step answers Charge.

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "engine/engine.h"
#include "terminal/card_records.h"
#include "terminal/terminal_port.h"

namespace terminal {

// The terminal settings of the configuration ("tpe"); kind "none" when absent.
struct TerminalSettings {
    std::string kind = "none";
    TerminalRequest line = lineRequest(Json::object());  // port, speed, format, till number

    bool onCable() const { return kind == "cable"; }
};
TerminalSettings terminalSettings(const Config& config);

// The `tpe_pay` request for a card part.
TerminalRequest payRequest(const TerminalSettings& settings, std::int64_t cents,
                           const std::string& currency);

// The store's currency code from its fiscal rules, or "" without them.
std::string storeCurrency(const EngineState& state);

// What a step leaves for the dialog to do or show.
struct StepResult {
    enum class Kind {
        Nothing,   // as before the press (cancelled, or the press was ignored)
        Charge,    // charge the sale now with `bankCents` (none: card typed by hand)
        Message,   // show `text`
        Question,  // the question state is open: show tpe.uncertain
    };
    Kind kind = Kind::Nothing;
    std::optional<std::int64_t> bankCents;
    Json authorization;  // Charge: the discount authorisation to charge with
    QString text;
};

class CardStep {
public:
    // Takes over the prepaid amount when it is in the store's currency. The
    // amounts go to the engine's terminal port.
    explicit CardStep(Engine& engine);

    // Confirm: the decision, and for the terminal route the whole route.
    // `recheck` runs just before the attempt is written (the promotions
    // check); its failure stops the route with nothing sent.
    using Recheck = std::function<QCoro::Task<void>()>;
    QCoro::Task<StepResult> confirm(std::int64_t cardCents, Json authorization, Recheck recheck);

    // The question's two answers.
    QCoro::Task<StepResult> wasPaid();
    QCoro::Task<StepResult> wasNotPaid();

    // The waiting banner's link: asks the terminal to stop; any number of times.
    QCoro::Task<void> cancel();
    // The warning's button: the prepaid amount was refunded on the terminal.
    QCoro::Task<void> prepaidRefunded();
    // The link under the line: type the amount by hand this time, or not.
    void toggleManual();

    // The line about the terminal for this card part (empty when none), and
    // the manual link behind it when it shows ("tpe.use_manual" / "tpe.use_cable").
    QString line(std::int64_t cardCents) const;
    std::optional<QString> manualLink(std::int64_t cardCents) const;
    // The prepaid warning (tpe.prepaid), when it shows.
    std::optional<QString> prepaidWarning() const;
    // tpe.resolve_first while the question is open; empty when it may close.
    // Never closable while a step runs.
    bool canClose() const { return !m_running && !m_question; }
    QString closeRefusal() const;

    // The dialog's own marks.
    std::optional<std::int64_t> prepaidInDialog() const { return m_prepaidInDialog; }
    bool paidNow() const { return m_paidNow; }
    bool manualThisTime() const { return m_manual; }
    bool waiting() const { return m_waiting; }
    bool running() const { return m_running; }
    bool resolving() const { return m_resolving; }
    bool questionOpen() const { return m_question.has_value(); }
    std::string questionReason() const { return m_question ? m_question->reason : std::string(); }
    // Payment modes and amounts are frozen while any of these holds.
    bool locked() const { return m_paidNow || m_question || m_running; }
    // The dialog is charging the sale (its own `charging` guard).
    void setCharging(bool charging) { m_charging = charging; }

private:
    struct Question {
        Json authorization;
        std::int64_t cents = 0;
        std::string reason;
    };

    QCoro::Task<StepResult> route(std::int64_t cardCents, Json authorization, Recheck recheck);
    QCoro::Task<StepResult> afterOutcome(TerminalOutcome outcome, std::int64_t cardCents,
                                         Json authorization);
    QString amountText(std::int64_t cents) const;

    QPointer<Engine> m_engine;
    std::optional<std::int64_t> m_prepaidInDialog;
    bool m_paidNow = false;
    bool m_manual = false;
    bool m_waiting = false;
    bool m_running = false;
    bool m_charging = false;
    bool m_resolving = false;
    std::optional<Question> m_question;
};

// The till's banner, shown when the pay dialog is closed.
struct Banner {
    enum class Kind { None, Attempt, Prepaid };
    Kind kind = Kind::None;
    QString text;  // tpe.attempt_saved or tpe.prepaid with the amount
    std::int64_t cents = 0;
};
Banner bannerFor(const EngineState& state);
// The banner's buttons are disabled while one of them runs or the terminal is busy.
bool bannerButtonsEnabled(const EngineState& state, bool answerRunning);

// An amount in cents as the till writes it, in `currency` ("eur" when empty).
QString centsText(std::int64_t cents, const std::string& currency);

}  // namespace terminal
