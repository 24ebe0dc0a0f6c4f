#pragma once
// The Windows side of installer.h, with the pieces its tests reach: the
// PowerShell program can be named (a stand-in in tests; the system's own
// otherwise), and the quoting of a command line is its own function.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/installer.h"

namespace host::win {

// `powershell` is the full path of the program that runs the check script.
std::unique_ptr<InstallerSystem> installerWithShell(std::string signerSubject, std::wstring powershell);

// The system's PowerShell by full path (System32\WindowsPowerShell\v1.0),
// never looked up through the search path, where the current folder comes
// first.
std::wstring systemPowerShell();

// The failure text of a start that the shell refused with `error`:
// kInstallCancelledText when the user declined the elevation.
std::string startFailureText(DWORD error);

// A command line that CommandLineToArgvW (and the C runtime) split back into
// exactly `arguments`: each one quoted when it needs it, with backslashes
// and quotes escaped by the Windows rules.
std::wstring commandLine(const std::vector<std::wstring>& arguments);

}  // namespace host::win
