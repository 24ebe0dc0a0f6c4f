#pragma once
// instalar_exe's work: check the version text, download its installer into
// the temporary folder, check its signature, and start it. Blocking from
// start to end: it runs on a worker thread and reports each step to the
// progress sink from there.

#include <chrono>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/installer.h"

namespace host {

struct DownloadTimeouts {
    std::chrono::milliseconds connect{20'000};  // until the server answers
    std::chrono::milliseconds read{60'000};     // without receiving data
};

// A "descargando" event each time this many bytes arrived since the last.
inline constexpr std::int64_t kProgressSpacing = 262'144;

inline constexpr const char* kBadVersionText = "Versión no válida";
inline constexpr const char* kIncompleteText = "Descarga incompleta";
inline constexpr const char* kUnsignedText = "El instalador descargado no tiene la firma de Quelvo";

// 1 to 20 bytes: groups of ASCII digits separated by single ".".
bool validInstallerVersion(std::string_view version);

// Gives when the installer has started; the caller then ends the program.
// Throws HostError with the step's text. `folder` is where the installer is
// written. A partial download stays there and is replaced by the next
// attempt; a complete one that fails its checks is deleted.
void downloadAndStartInstaller(const std::string& version, const std::string& base,
                               const std::string& folder, InstallerSystem& installer,
                               const ProgressSink& progress, DownloadTimeouts timeouts = {});

}  // namespace host
