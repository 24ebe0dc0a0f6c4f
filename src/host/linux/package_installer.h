#pragma once
// The Linux installer: the till's Debian package with a detached signature
// beside it, checked against the maker's public key, then installed by the
// package manager with the administrator's consent (pkexec). The elevated run
// is a function so that tests never really install anything.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/installer.h"

namespace host {

// Runs a program by argument list (never through a shell) and gives its exit
// code, or -1 when it could not be started.
using ProgramRunner = std::function<int(const std::vector<std::string>& arguments)>;

// `restart` starts the new version once the package is installed.
std::unique_ptr<InstallerSystem> packageInstaller(std::string publicKeyPem, ProgramRunner run,
                                                  std::function<void()> restart);

// Whether `signature` is a valid signature of the file at `path` by the key
// in `publicKeyPem` (Ed25519 over the file, or SHA-256 with RSA/EC keys).
// Reads the file itself; any failure gives false.
bool detachedSignatureValid(const std::string& path, const std::string& signaturePath,
                            const std::string& publicKeyPem);

}  // namespace host
