/*
 * Keeps the attempt and prepaid records in the store and decides how the card part of a sale is
 * paid. An attempt is written before its amount goes to the terminal, and later resolved, which
 * deletes it and may turn it into a prepaid record. Both steps read before they write, so they run
 * inside the store's exclusive section. The payment decision touches no storage and works only on
 * the input it is given.
 */
#include "terminal/card_records.h"

#include "base/errors.h"
#include "base/json_fields.h"

namespace terminal {

namespace {

std::optional<CardRecord> parseStored(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // Parsing without exceptions turns damaged text into a discarded value, which is not null, so
    // the result is still a record, with nothing known in it, and not "no attempt".
    const Json value = Json::parse(*text, nullptr, false);
    return cardRecordFromJson(value);
}

QCoro::Task<std::optional<CardRecord>> writeAttemptIfFree(Store* store,
                                                         std::optional<CardRecord> record) {
    // Clearing skips this check. When storing, the mere presence of text under the key blocks,
    // even if it is damaged.
    if (record) {
        const auto stored = co_await store->get(std::string(kAttemptKey));
        if (stored) throw CodeError("tpe_attempt");
    }
    std::optional<std::string> value;
    if (record) value = toJson(*record).dump();
    // Built before the co_await: GCC 12 miscompiles braced lists inside one.
    std::vector<KvRecord> batch;
    batch.push_back(KvRecord{kAttemptKey, std::move(value)});
    co_await store->write(std::move(batch));
    co_return record;
}

QCoro::Task<Resolution> resolveIfStill(Store* store, CardRecord held, bool paid, std::string at) {
    const auto text = co_await store->get(std::string(kAttemptKey));
    const auto stored = parseStored(text);
    // Currency is not compared. A damaged attempt reads with cents 0 and can still be resolved by
    // a `held` that was read the same way.
    if (!stored || stored->at != held.at || stored->cents != held.cents) co_return Resolution{};
    Resolution resolution{true, std::nullopt};
    std::vector<KvRecord> batch;
    // Deletion and prepaid record share one batch, so an interruption cannot leave the amount
    // under both keys or under neither. A paid attempt with cents 0 is deleted without creating a
    // prepaid record.
    batch.push_back(KvRecord{kAttemptKey, std::nullopt});
    if (paid && held.amountKnown()) {
        resolution.prepaid = CardRecord{held.cents, held.currency, std::move(at)};
        batch.push_back(KvRecord{kPrepaidKey, toJson(*resolution.prepaid).dump()});
    }
    co_await store->write(std::move(batch));
    co_return resolution;
}

}  // namespace

}  // namespace terminal

// Only a whole amount above 0 is one; anything else is an unknown amount.
template <>
void json_record::readField<&terminal::CardRecord::cents>(const Json& j, const char* name,
                                                          std::int64_t& out, json_record::Format) {
    const auto cents = json_fields::strict::integerAt(j, name);
    // 1250 stays 1250, while -5 becomes 0, the mark of an unknown amount.
    out = cents && *cents > 0 ? *cents : 0;
}

namespace terminal {

// A damaged currency or moment reads as empty, and a value that is not even
// an object as a record with nothing known.
QUELVO_JSON_RECORD(CardRecord, "card",
                   (json_record::Format{AbsentField::Null, OtherType::Default, NotObject::Default}),
                   cents, currency, at)

Json toJson(const CardRecord& record) {
    return record;
}

std::optional<CardRecord> cardRecordFromJson(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<CardRecord>();
}

// Plain functions around the section: GCC 12 mishandles lambdas created
// inside a coroutine, so the operations are made here and handed over.
QCoro::Task<std::optional<CardRecord>> storeAttempt(Store* store, std::int64_t cents,
                                                   std::string currency, std::string at) {
    std::optional<CardRecord> record;
    // Negative cents leave the record empty too, and so clear the attempt.
    if (cents > 0) record = CardRecord{cents, std::move(currency), std::move(at)};
    // The check and the write need the same turn in the section; otherwise two callers could both
    // find the key free.
    return exclusive(*store, [store, record] { return writeAttemptIfFree(store, record); });
}

QCoro::Task<Resolution> resolveStoredAttempt(Store* store, CardRecord held, bool paid,
                                             std::string at) {
    return exclusive(*store, [store, held = std::move(held), paid, at = std::move(at)] {
        return resolveIfStill(store, held, paid, at);
    });
}

// Reads nothing first, so it does not enter the section; an earlier prepaid record is simply
// replaced. Cents of none, 0 or less delete it.
QCoro::Task<std::optional<CardRecord>> storePrepaid(Store* store, std::optional<std::int64_t> cents,
                                                   std::string currency, std::string at) {
    std::optional<CardRecord> record;
    if (cents && *cents > 0) record = CardRecord{*cents, std::move(currency), std::move(at)};
    std::optional<std::string> value;
    if (record) value = toJson(*record).dump();
    std::vector<KvRecord> batch;
    batch.push_back(KvRecord{kPrepaidKey, std::move(value)});
    co_await store->write(std::move(batch));
    co_return record;
}

// The order of the tests matters: an open attempt blocks everything, and the prepaid amount is
// settled before the cable is considered, so money already taken is not sent to the terminal
// again. With 1250 prepaid, a card part of 1250 charges now with bankCents 1250, and 1000 is a
// mismatch. With nothing prepaid, 1000 on the cable takes the terminal route unless manual was
// chosen.
PayDecision decidePayment(const PayDecisionInput& input) {
    using Kind = PayDecision::Kind;
    if (input.attemptExists) return {Kind::AttemptOpen, std::nullopt};
    const bool prepaidPays = input.prepaidInDialog && *input.prepaidInDialog == input.cardCents;
    if (input.prepaidInDialog && !prepaidPays) return {Kind::PrepaidMismatch, std::nullopt};
    if (!input.onCable || input.manualThisTime || input.cardCents == 0 || prepaidPays) {
        return {Kind::ChargeNow, prepaidPays ? std::optional(input.cardCents) : std::nullopt};
    }
    return {Kind::TerminalRoute, std::nullopt};
}

std::string notSentReason(const std::string& hostReason, const std::string& busyText) {
    return hostReason == "busy" ? busyText : hostReason;
}

}  // namespace terminal
