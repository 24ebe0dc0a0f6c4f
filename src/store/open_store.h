#pragma once
// Opening the local store at start-up: the database, the data key (created,
// protected and sealed on first use), the one-time sealing of values written
// before encryption existed. The result is the store the engine uses.

#include <memory>
#include <string>

#include "store/key_protector.h"
#include "base/platform.h"
#include "store/sealed_store.h"

// Key state byte, appended to the 32 key bytes before protection.
inline constexpr unsigned char KEY_STATE_FRESH = 0;   // plain values may remain
inline constexpr unsigned char KEY_STATE_SEALED = 1;  // every value is sealed

// Opens the database at `databasePath` (its folder must exist). Fails with
// the code "data_key" when the protected key is unreadable or cannot be
// created, with the host's text when protection fails on "windows", with
// SQLite's text when the file cannot be opened, and with LocalDataError when a
// value does not open. `protector` may be null (no key protection at all).
QCoro::Task<std::unique_ptr<SealedStore>> openStore(std::string databasePath,
                                                    std::shared_ptr<KeyProtector> protector,
                                                    std::string platform = platformName());
