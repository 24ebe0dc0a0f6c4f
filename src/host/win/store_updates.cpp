// The store route on Windows. The package name comes first: a process that
// Windows started without a package answers "no package" (15700), and then
// neither command touches the store. GetCurrentPackageFullName is looked up
// at run time so that the program still starts on systems that lack it
// (there it is never a package either).
//
// The store's own update calls live in the Windows Runtime
// (Windows.Services.Store), which this MinGW-w64 build cannot reach; a
// packaged build answers with that failure rather than pretending.
#include "host/store_updates.h"

#include <windows.h>

namespace host {

namespace {

constexpr LONG kNoPackage = 15700;  // APPMODEL_ERROR_NO_PACKAGE
constexpr const char* kStoreUnreachable =
    "la tienda de Windows no está disponible en esta compilación";

using PackageNameFunction = LONG(WINAPI*)(UINT32*, PWSTR);

}  // namespace

bool runsAsStorePackage() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return false;
    const auto function = reinterpret_cast<PackageNameFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetCurrentPackageFullName")));
    if (!function) return false;
    UINT32 length = 0;
    const LONG status = function(&length, nullptr);
    // Any answer but "no package" (usually "buffer too small") means there is one.
    return status != kNoPackage;
}

StoreCheckResult storeCheck() {
    if (!runsAsStorePackage()) return StoreCheckResult{};
    throw HostError(kStoreUnreachable);
}

std::string storeInstall() {
    if (!runsAsStorePackage()) throw HostError(kNoStoreText);
    throw HostError(kStoreUnreachable);
}

}  // namespace host
