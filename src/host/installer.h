#pragma once
// Handing over to a downloaded installer: the check of its code signature and
// its elevated start. The system calls sit behind this interface so that the
// update command can be tested with a stand-in. Plain standard C++; the real
// calls are in win/installer.cpp.

#include <memory>
#include <string>

#include "host/host_error.h"

namespace host {

class InstallerSystem {
public:
    virtual ~InstallerSystem() = default;

    // True only when the file at `path` carries a valid signature made by
    // the expected signer; anything that keeps the check from running counts
    // as not passed. Blocking, without a time-out.
    virtual bool signatureValid(const std::string& path) = 0;

    // Starts the installer at `path` elevated with kInstallerArguments and
    // does not wait for it. Throws HostError: kInstallCancelledText when the
    // user refused the elevation, else the system's description.
    virtual void start(const std::string& path) = 0;

    // The installer's file name for `version` (a checked version text), both
    // at the download location and in the temporary folder.
    virtual std::string fileName(const std::string& version) const {
        return "QuelvoZereraz-" + version + ".exe";
    }
    // Whether the signature is a file of its own, published beside the
    // installer under its name followed by kSignatureSuffix; it is then
    // downloaded too and lies beside the installer while it is checked.
    virtual bool detachedSignature() const { return false; }
};

inline constexpr const char* kSignatureSuffix = ".sig";

inline constexpr const char* kInstallerArguments = "/P /R";
inline constexpr const char* kInstallCancelledText = "cancelada";
// The check reads the installer's path from this variable of its
// environment, so that no path is ever part of the script's text.
inline constexpr const char* kInstallerPathVariable = "QUELVO_INSTALADOR";
// The subject of the maker's code-signing certificate.
inline constexpr const char* kSignerSubject = "CN=Quelvo Comercio S.L.";

// The system's installer calls; `signerSubject` is the certificate subject
// the signature must carry.
std::unique_ptr<InstallerSystem> systemInstaller(const std::string& signerSubject = kSignerSubject);

// The PowerShell script of the signature check with `signerSubject` filled
// into its two slots. The subject is quoted for PowerShell's single-quoted
// strings, and for the -like slot its wildcard characters are escaped, so it
// is always compared as plain text.
std::string signatureScript(const std::string& signerSubject);

// The installer of this system for the update settings: on Windows the
// signer subject's Authenticode check, on Linux the maker's key.
struct UpdateSettings;
std::unique_ptr<InstallerSystem> installerFor(const UpdateSettings& settings);

// An installed update asks for the program to be started again after it has
// ended (the installer does not do it itself); the program's main() asks.
void requestRestartAfterExit();
bool restartRequestedAfterExit();

}  // namespace host
