// Checking and starting a downloaded installer on Windows. The signature is
// checked by PowerShell's Get-AuthenticodeSignature, started without a
// console; the installer's path reaches the script only through the
// environment, never as text inside it. The installer starts through the
// shell with the verb "runas", so Windows asks the user for the elevation.
#include "host/win/installer_calls.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "host/update_settings.h"
#include "host/win/win_text.h"

namespace host::win {

namespace {

// The program's own environment with `name` set to `value` (replacing an
// entry of that name), as a block for CreateProcessW.
std::wstring environmentWith(const std::wstring& name, const std::wstring& value) {
    std::wstring block;
    const std::wstring prefix = name + L"=";
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1) {
            if (_wcsnicmp(entry, prefix.c_str(), prefix.size()) == 0) continue;
            block += entry;
            block += L'\0';
        }
        FreeEnvironmentStringsW(strings);
    }
    block += prefix + value;
    block += L'\0';
    block += L'\0';
    return block;
}

class Win32Installer : public InstallerSystem {
public:
    Win32Installer(std::string subject, std::wstring powershell)
        : m_subject(std::move(subject)), m_powershell(std::move(powershell)) {}

    bool signatureValid(const std::string& path) override {
        std::wstring line = commandLine({m_powershell, L"-NoProfile", L"-NonInteractive",
                                         L"-ExecutionPolicy", L"Bypass", L"-Command",
                                         toWide(signatureScript(m_subject))});
        std::wstring environment = environmentWith(toWide(kInstallerPathVariable), toWide(path));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(m_powershell.c_str(), line.data(), nullptr, nullptr, FALSE,
                            CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                            nullptr, &startup, &process)) {
            return false;
        }
        CloseHandle(process.hThread);
        DWORD exitCode = 1;
        const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0;
        const bool read = ended && GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hProcess);
        return read && exitCode == 0;
    }

    void start(const std::string& path) override {
        const std::wstring file = toWide(path);
        const std::wstring parameters = toWide(kInstallerArguments);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOASYNC;
        info.hwnd = nullptr;
        info.lpVerb = L"runas";
        info.lpFile = file.c_str();
        info.lpParameters = parameters.c_str();
        info.lpDirectory = nullptr;
        info.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteExW(&info)) throw HostError(startFailureText(GetLastError()));
    }

private:
    std::string m_subject;
    std::wstring m_powershell;
};

}  // namespace

std::unique_ptr<InstallerSystem> installerWithShell(std::string signerSubject, std::wstring powershell) {
    return std::make_unique<Win32Installer>(std::move(signerSubject), std::move(powershell));
}

std::string startFailureText(DWORD error) {
    return error == ERROR_CANCELLED ? std::string(kInstallCancelledText) : systemErrorText(error);
}

std::wstring systemPowerShell() {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(system, length) + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
}

std::wstring commandLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        if (!line.empty()) line += L' ';
        if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += argument;
            continue;
        }
        line += L'"';
        std::size_t backslashes = 0;
        for (const wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled and the quote escaped;
            // elsewhere they stand for themselves.
            line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        // Before the closing quote they are doubled too.
        line.append(backslashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

}  // namespace host::win

namespace host {

std::unique_ptr<InstallerSystem> systemInstaller(const std::string& signerSubject) {
    return win::installerWithShell(signerSubject, win::systemPowerShell());
}

}  // namespace host

namespace host {

std::unique_ptr<InstallerSystem> installerFor(const UpdateSettings& settings) {
    return systemInstaller(settings.signerSubject);
}

}  // namespace host
