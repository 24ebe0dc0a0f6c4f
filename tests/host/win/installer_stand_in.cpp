// Stands in for a downloaded installer: writes the arguments it was started
// with, one per line, to the file named by QUELVO_TEST_MARK, and ends.
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
// UTF-8 of a UTF-16 text, as the tests read it back.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}
}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    wchar_t mark[4096];
    const DWORD length = GetEnvironmentVariableW(L"QUELVO_TEST_MARK", mark, 4096);
    if (!arguments || length == 0 || length >= 4096) return 2;
    const std::wstring part = std::wstring(mark) + L".part";
    {
        std::ofstream out(std::filesystem::path(part), std::ios::binary);
        for (int i = 1; i < count; ++i) out << utf8(arguments[i]) << '\n';
    }
    LocalFree(arguments);
    // Whole or not at all: the test waits for the final name.
    return MoveFileExW(part.c_str(), mark, MOVEFILE_REPLACE_EXISTING) ? 0 : 3;
}
