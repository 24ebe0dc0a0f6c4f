// Linux has no application store that installs the till: it is never a
// store package, and the installer route applies.
#include "host/store_updates.h"

namespace host {

bool runsAsStorePackage() {
    return false;
}

StoreCheckResult storeCheck() {
    return StoreCheckResult{};
}

std::string storeInstall() {
    throw HostError(kNoStoreText);
}

}  // namespace host
