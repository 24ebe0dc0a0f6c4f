#pragma once
// The store route of updates: the program asks the system's application
// store about its own package. A program that is not a store package answers
// so at once. Plain standard C++; the system calls are in win/ and linux/.

#include <string>

#include "host/host_error.h"

namespace host {

// The answer of buscar_actualizacion.
struct StoreCheckResult {
    bool store = false;        // the program runs as a store package
    bool disponible = false;   // the store offers at least one update
    bool obligatoria = false;  // one of them is mandatory
};

// What buscar_actualizacion and instalar_actualizacion answer outside a
// store package.
inline constexpr const char* kNoStoreText = "sin_store";

// Whether this process runs as a store package.
bool runsAsStorePackage();
// The store's offer; {false, false, false} outside a package. Blocking.
StoreCheckResult storeCheck();
// Installs the offered updates; HostError kNoStoreText outside a package.
// Blocking.
std::string storeInstall();

}  // namespace host
