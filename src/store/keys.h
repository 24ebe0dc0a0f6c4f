/*
 * Groups the records of the local store by a colon-separated prefix. Names stay plain ASCII,
 * because the SQL store's range listing is correct for ASCII keys.
 */
#pragma once
// The keys of the program's own records in the local store.

namespace keys {
inline constexpr const char* kConfig = "app:config";
inline constexpr const char* kAuth = "app:auth";
inline constexpr const char* kFiscal = "app:fiscal";
inline constexpr const char* kRegister = "app:register";
inline constexpr const char* kSession = "app:session";
inline constexpr const char* kOperator = "app:operator";
inline constexpr const char* kOwner = "app:owner";
inline constexpr const char* kPendingCharge = "app:pending-charge";
inline constexpr const char* kTerminalAttempt = "app:tpe-attempt";
inline constexpr const char* kTerminalPrepaid = "app:tpe-prepaid";
inline constexpr const char* kDeviceBook = "device:book";
// Needs a suffix to name one record; listing by it, colon included, returns the records of that
// group alone.
inline constexpr const char* kEventPrefix = "device:event:";
inline constexpr const char* kCatalogMeta = "catalog:meta";
inline constexpr const char* kCatalogPagePrefix = "catalog:page:";
}  // namespace keys
