#pragma once
// What the small programs beside the tests share: their arguments in UTF-8
// (as the host takes texts), an environment variable, and writing lines to
// a file that the test reads back.

#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/win/win_text.h"

namespace standin {

// The arguments after the program's own name.
inline std::vector<std::string> arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; wide && i < count; ++i) result.push_back(host::win::toUtf8(wide[i]));
    if (wide) LocalFree(wide);
    return result;
}

// Empty when the variable is not set.
inline std::wstring environment(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

// Writes the lines under a temporary name first, so that a reader waiting
// for `path` never sees half of them.
inline bool writeLines(const std::wstring& path, const std::vector<std::string>& lines) {
    const std::wstring part = path + L".part";
    {
        std::ofstream out(std::filesystem::path(part), std::ios::binary);
        for (const std::string& line : lines) out << line << '\n';
        if (!out) return false;
    }
    return MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace standin
