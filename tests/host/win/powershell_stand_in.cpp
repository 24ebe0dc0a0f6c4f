// Stands in for PowerShell in the signature check's test. It writes what it
// was given, one argument per line and then the installer path variable, to
// that path + ".seen", and passes the check only when the file there says
// "signed".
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
    wchar_t path[4096];
    const DWORD length = GetEnvironmentVariableW(L"QUELVO_INSTALADOR", path, 4096);
    if (!arguments || length == 0 || length >= 4096) return 2;
    std::ofstream seen(std::filesystem::path(std::wstring(path) + L".seen"), std::ios::binary);
    for (int i = 1; i < count; ++i) seen << utf8(arguments[i]) << '\n';
    seen << "QUELVO_INSTALADOR=" << utf8(path) << '\n';
    seen.close();
    LocalFree(arguments);
    std::ifstream installer(std::filesystem::path(path), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(installer)), std::istreambuf_iterator<char>());
    return content == "signed" ? 0 : 1;
}
