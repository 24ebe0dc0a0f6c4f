// Handing over to an installer: the signature check's script, its command
// line and environment, run through a stand-in for PowerShell; the elevated
// start through the real shell call, on a stand-in installer.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <sstream>

#include "host/installer.h"
#include "host/win/installer_calls.h"
#include "host/win/win_text.h"
#include "test_support.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// The lines a stand-in wrote, in UTF-8.
std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());  // ASCII texts only
}

}  // namespace

// The -like slot adds ",*" to accept a subject with more fields after the expected one, and the
// -eq slot accepts the bare subject. The slots are escaped differently: a quote is doubled in
// both, but the backtick goes before [ * ] ? only for -like, since -eq would compare it as a
// literal character.
TEST(SignatureScript, IsTheTemplateWithTheSubjectInBothSlots) {
    EXPECT_EQ(host::signatureScript("CN=Quelvo Comercio S.L."),
              "$s = Get-AuthenticodeSignature -LiteralPath $env:QUELVO_INSTALADOR; if ($s.Status -eq "
              "'Valid' -and ($s.SignerCertificate.Subject -like 'CN=Quelvo Comercio S.L.,*' -or "
              "$s.SignerCertificate.Subject -eq 'CN=Quelvo Comercio S.L.')) { exit 0 } else { exit 1 }");
    // A quote cannot end the string early, and wildcards match only themselves.
    EXPECT_EQ(host::signatureScript("CN=O'Neil [*]?"),
              "$s = Get-AuthenticodeSignature -LiteralPath $env:QUELVO_INSTALADOR; if ($s.Status -eq "
              "'Valid' -and ($s.SignerCertificate.Subject -like 'CN=O''Neil `[`*`]`?,*' -or "
              "$s.SignerCertificate.Subject -eq 'CN=O''Neil [*]?')) { exit 0 } else { exit 1 }");
}

// The line is judged by parsing it back, not by its text, so a change in quoting style passes as
// long as Windows reads the same arguments.
TEST(CommandLine, SplitsBackIntoTheSameArguments) {
    // Each case holds a trap: an empty argument needs quotes to exist, a tab separates like a
    // space, and a last backslash before a closing quote must be doubled. In the argument with two
    // backslashes before a quote, each backslash is doubled and one more escapes the quote, five
    // in all; the backslashes of the share path precede no quote and stay single.
    const std::vector<std::vector<std::wstring>> cases = {
        {L"C:\\Windows\\powershell.exe", L"-NoProfile", L"-Command", wide(host::signatureScript("CN=X"))},
        {L"C:\\Program Files\\p.exe", L"two words", L""},
        {L"p.exe", L"say \"hi\"", L"ends with backslash\\", L"C:\\dir\\"},
        {L"p.exe", L"a\\\\\"b", L"\\\\server\\share", L"tab\there"},
    };
    for (const auto& arguments : cases) {
        const std::wstring line = host::win::commandLine(arguments);
        int count = 0;
        wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(split, nullptr);
        // The strings are copied first, because LocalFree releases the array and its texts
        // together.
        std::vector<std::wstring> back(split, split + count);
        LocalFree(split);
        EXPECT_EQ(back, arguments) << std::string(line.begin(), line.end());
    }
}

// The folder name has a space and an apostrophe, which would upset a path pasted into the script;
// sent through the environment it needs no quoting.
TEST(SignatureCheck, RunsTheScriptWithThePathInItsEnvironment) {
    wintest::TempFolder folder(L"quelvo sig O'Neil");
    const std::filesystem::path standIn = wintest::programFolder() / L"powershell-stand-in.exe";
    ASSERT_TRUE(std::filesystem::exists(standIn));
    const auto check = host::win::installerWithShell("CN=Quelvo Comercio S.L.", standIn.wstring());

    const std::filesystem::path signedFile = folder.path() / L"QuelvoZereraz-1.0.13.exe";
    writeFile(signedFile, "signed");
    EXPECT_TRUE(check->signatureValid(host::win::toUtf8(signedFile.wstring())));
    const std::vector<std::string> seen = readLines(signedFile.wstring() + L".seen");
    const std::vector<std::string> expected = {
        "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
        host::signatureScript("CN=Quelvo Comercio S.L."),
        "QUELVO_INSTALADOR=" + host::win::toUtf8(signedFile.wstring())};
    EXPECT_EQ(seen, expected);

    const std::filesystem::path unsignedFile = folder.path() / L"QuelvoZereraz-1.0.14.exe";
    writeFile(unsignedFile, "not signed");
    EXPECT_FALSE(check->signatureValid(host::win::toUtf8(unsignedFile.wstring()))) << "a failing exit code passed";
}

TEST(SignatureCheck, FailsClosedWhenTheCheckCannotRun) {
    wintest::TempFolder folder(L"quelvo-sig-closed");
    const std::filesystem::path file = folder.path() / L"QuelvoZereraz-1.0.13.exe";
    writeFile(file, "signed");
    const auto missing = host::win::installerWithShell("CN=Quelvo Comercio S.L.",
                                                       L"C:\\nowhere\\powershell.exe");
    EXPECT_FALSE(missing->signatureValid(host::win::toUtf8(file.wstring())));
}

TEST(SignatureCheck, UsesThePowerShellOfTheSystemFolder) {
    // By full path, so that no program of the current folder or the search
    // path can stand in for it. (Wine ships a stub there that answers 0 to
    // every script, so the real check's answer is only meaningful on Windows.)
    wchar_t system[MAX_PATH];
    // On success the length excludes the closing null, so it gives the exact text below; 0 means
    // the call failed.
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(host::win::systemPowerShell(),
              std::wstring(system, length) + L"\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_TRUE(std::filesystem::exists(host::win::systemPowerShell()));
}

TEST(InstallerStart, StartsTheInstallerWithItsArgumentsAndDoesNotWait) {
    wintest::TempFolder folder(L"quelvo install");
    const std::filesystem::path installer = folder.path() / L"QuelvoZereraz-1.0.13.exe";
    std::filesystem::copy_file(wintest::programFolder() / L"installer-stand-in.exe", installer);
    const std::filesystem::path mark = folder.path() / L"started.txt";
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUELVO_TEST_MARK", mark.wstring().c_str()));

    host::systemInstaller()->start(host::win::toUtf8(installer.wstring()));
    ASSERT_TRUE(wintest::waitUntil([&] { return std::filesystem::exists(mark); }))
        << "the installer did not run";
    EXPECT_EQ(readLines(mark), (std::vector<std::string>{"/P", "/R"}));
    SetEnvironmentVariableW(L"QUELVO_TEST_MARK", nullptr);
}

TEST(InstallerStart, ARefusedElevationIsCancelledAndAnythingElseTheSystemsText) {
    EXPECT_EQ(host::win::startFailureText(ERROR_CANCELLED), "cancelada");
    // The shell reports ERROR_CANCELLED when the user declines the elevation prompt; the other
    // codes must keep the system's own text.
    for (const DWORD error : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_BAD_EXE_FORMAT}}) {
        EXPECT_EQ(host::win::startFailureText(error), host::win::systemErrorText(error));
        EXPECT_NE(host::win::startFailureText(error), "cancelada");
    }
}

TEST(InstallerStart, AFileThatCannotStartGivesTheSystemsDescription) {
    try {
        host::systemInstaller()->start("C:\\nowhere\\QuelvoZereraz-1.0.13.exe");
        FAIL() << "a missing installer started";
    } catch (const host::HostError& e) {
        // The system's wording depends on its language, so the test asks only for some text that
        // is not the cancellation.
        const std::string text = e.what();
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, host::kInstallCancelledText);
    }
}
