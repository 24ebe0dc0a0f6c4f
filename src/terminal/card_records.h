#pragma once
// The two records that keep a card terminal charge from being lost or taken
// twice: the attempt (an amount handed to the terminal whose fate is unknown)
// and the prepaid amount (charged by the terminal, not yet used by a sale).
// These are the store side of the engine's terminal operations and the pay
// dialog's decision; the engine keeps the copies in its state.

#include <QCoro/QCoroTask>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/json_record.h"
#include "store/store.h"

namespace terminal {

inline constexpr const char* kAttemptKey = "app:tpe-attempt";
inline constexpr const char* kPrepaidKey = "app:tpe-prepaid";

struct CardRecord {
    std::int64_t cents = 0;  // 0: a damaged record whose amount cannot be read
    std::string currency;    // the store's currency code when it was made, or ""
    std::string at;          // ISO 8601 UTC with milliseconds

    bool amountKnown() const { return cents > 0; }
    bool operator==(const CardRecord&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(CardRecord)

Json toJson(const CardRecord& record);
// The one reading of a stored attempt or prepaid record, for the checks that
// block charging, the till's banner and the resolution alike: none only for
// null. A damaged record still stands for money that may have moved, so it
// reads as what it holds, with cents 0 when its amount cannot be read, and
// stays to be answered rather than blocking charging unseen.
std::optional<CardRecord> cardRecordFromJson(const Json& value);

// Writes the attempt before its amount goes to the terminal, or clears it for
// cents 0. Never overwrites an unresolved attempt: fails with CodeError
// "tpe_attempt" then, leaving the stored one as it was. Answers the record
// now stored (none when cleared).
QCoro::Task<std::optional<CardRecord>> storeAttempt(Store* store, std::int64_t cents,
                                                   std::string currency, std::string at);

struct Resolution {
    bool acted = false;                // false: nothing (left) to resolve
    std::optional<CardRecord> prepaid;  // the new prepaid record when paid
};

// Settles `held`: deletes the attempt and, when paid and its amount is known,
// records that amount as prepaid, in one write. Acts only when the stored attempt is still `held`
// (same `at` and `cents`), so an attempt answered elsewhere is not answered
// twice.
QCoro::Task<Resolution> resolveStoredAttempt(Store* store, CardRecord held, bool paid,
                                             std::string at);

// Writes the prepaid record, or deletes it for none. Answers what is stored.
QCoro::Task<std::optional<CardRecord>> storePrepaid(Store* store, std::optional<std::int64_t> cents,
                                                   std::string currency, std::string at);

// What the pay dialog's confirm does with the card part.
struct PayDecision {
    enum class Kind {
        AttemptOpen,      // error.tpe_attempt: an earlier amount is unanswered
        PrepaidMismatch,  // tpe.prepaid_mismatch: the card part must be the prepaid amount
        ChargeNow,        // charge at once, with bank cents when the prepaid amount pays it
        TerminalRoute,    // send the card part to the terminal first
    };
    Kind kind = Kind::ChargeNow;
    std::optional<std::int64_t> bankCents;

    bool operator==(const PayDecision&) const = default;
};

struct PayDecisionInput {
    bool attemptExists = false;
    std::optional<std::int64_t> prepaidInDialog;
    bool onCable = false;
    bool manualThisTime = false;
    std::int64_t cardCents = 0;
};

PayDecision decidePayment(const PayDecisionInput& input);

// The {reason} of tpe.not_sent: the busy text for the host's "busy", else the
// host's own reason.
std::string notSentReason(const std::string& hostReason, const std::string& busyText);

}  // namespace terminal
