#pragma once
// The pending charge record in the local store. Both writes run in the store's
// exclusive section, so a charge being recorded and a resolution letting an
// older charge go can never interleave.

#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "store/store.h"
#include "selling/charge.h"
#include "terminal/card_records.h"

namespace selling {

// Writes the pending record before the sale is posted; with `clearPrepaid` the
// card money it uses stops being prepaid in the same write.
QCoro::Task<void> storePending(Store* store, PendingCharge pending, bool clearPrepaid);

// Lets go of the pending charge `key` and, when given, writes `prepaid` in the
// same write; does nothing and answers false when the stored record is gone or
// belongs to another charge.
QCoro::Task<bool> releasePending(Store* store, std::string key,
                                 std::optional<terminal::CardRecord> prepaid);

}  // namespace selling
