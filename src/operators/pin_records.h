#pragma once
// The device's own copy of each employee's PIN, so that people who signed in
// here with a connection can take over the till without one. Only a salted,
// slow PBKDF2 key is kept, never the PIN; the key is derived on a worker thread
// so the till never freezes during a check; and every check of any member runs
// in the store's PIN queue, so typing fast cannot get round the count of
// wrong PINs.

#include <QCoro/QCoroTask>
#include <QLocale>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/json_record.h"
#include "store/store.h"

namespace pins {

inline constexpr int kIterations = 210000;
inline constexpr int kSaltBytes = 16;
inline constexpr int kKeyBytes = 32;
inline constexpr int kMaxFailures = 5;
inline constexpr qint64 kLockSeconds = 15 * 60;
inline constexpr qint64 kValiditySeconds = 30LL * 24 * 60 * 60;
// Longest PIN the PIN pads accept.
inline constexpr int kMaxPinLength = 12;

inline const std::string kKeyPrefix = "pin:";
inline std::string recordKey(const std::string& memberId) {
    return kKeyPrefix + memberId;
}

}  // namespace pins

// Local PIN record, stored under "pin:" + member id.
struct PinRecord {
    std::string member_id;
    std::string name;
    double max_discount = 0;
    bool manager = false;
    std::string salt;  // 16 random bytes, 32 lower-case hex digits
    std::string hash;  // derived key, 64 lower-case hex digits
    int iterations = pins::kIterations;
    std::string saved_at;
    int failures = 0;
    std::optional<std::string> locked_until;

    bool operator==(const PinRecord&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(PinRecord)

// Who a PIN record is for: copied from the operator at an online sign-in.
// Pass a named PinHolder to the coroutines below: GCC 12 frees a braced
// temporary of an aggregate handed by value to a coroutine twice.
struct PinHolder {
    std::string member_id;
    std::string name;
    double max_discount = 0;
    bool manager = false;
};

// Why a PIN check said no: "unknown", "expired", "locked" (with `until`) or
// "wrong" (with `remaining`); "discount_limit" when the PIN was right but its
// holder may not authorise the discount asked for.
struct PinRefusal {
    std::string reason;
    std::optional<std::string> until;
    int remaining = 0;
};

// A refused PIN. Its message is the refusal's reason; the refusal itself rides
// along so that a screen can say how many attempts are left.
class PinRefusedError : public std::runtime_error {
public:
    explicit PinRefusedError(PinRefusal refusal)
        : std::runtime_error(refusal.reason), m_refusal(std::move(refusal)) {}
    const PinRefusal& refusal() const { return m_refusal; }

private:
    PinRefusal m_refusal;
};

namespace pins {

// PBKDF2-HMAC-SHA-256 of the PIN's UTF-8 bytes with the salt (hex) and the
// iteration count, as 64 lower-case hex digits. Blocking: call it from a worker.
std::string deriveKeyBlocking(const std::string& pin, const std::string& saltHex, int iterations);

// The same on a worker thread of the blocking-work pool; the caller awaits it.
QCoro::Task<std::string> deriveKey(std::string pin, std::string saltHex, int iterations);

// 16 fresh random bytes as 32 lower-case hex digits.
std::string newSalt();

// Writes the holder's record after a successful online sign-in with a new salt
// and key, `saved_at` now, no failures and no lock, replacing any earlier one.
QCoro::Task<PinRecord> savePinRecord(Store& store, PinHolder holder, std::string pin, Clock clock);

// Every record saved less than 30 days ago, sorted by name for `locale`.
QCoro::Task<std::vector<PinRecord>> listPinRecords(Store& store, Clock clock,
                                                   QLocale locale = QLocale());

// Deletes the records of the given members (in the PIN queue, so that a check
// running meanwhile cannot write one back).
QCoro::Task<void> deletePinRecords(Store& store, std::vector<std::string> memberIds);

// Checks the PIN of a member against the record kept on this device: gives the
// record on success, or throws PinRefusedError. Five wrong PINs in a row lock
// the record for 15 minutes; every outcome that changes the count is written
// before the answer, so the count survives a restart.
QCoro::Task<PinRecord> checkPin(Store& store, std::string memberId, std::string pin, Clock clock);

}  // namespace pins
