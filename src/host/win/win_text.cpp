/*
 * Converts text between UTF-8 and UTF-16 by asking the system twice: once for the size, once to
 * fill a string of exactly that size. Lengths are passed explicitly, so no terminator is counted
 * and embedded nulls survive. systemErrorText sends the system's wide message through the same
 * conversion.
 */
#include "host/win/win_text.h"

namespace host::win {

std::wstring toWide(const std::string& text) {
    // The system call treats a length of zero as an error, so empty text is answered beforehand.
    if (text.empty()) return std::wstring();
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string toUtf8(const wchar_t* text) {
    return text ? toUtf8(std::wstring(text)) : std::string();
}

std::string toUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

std::string systemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own allocation in `buffer`, hence
    // the cast of a pointer's address. IGNORE_INSERTS leaves marks such as %1 alone, since no
    // arguments are passed.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                              buffer[length - 1] == L' ')) {
            --length;
        }
        text = toUtf8(std::wstring(buffer, length));
    }
    if (buffer != nullptr) LocalFree(buffer);
    // Also reached when trimming left nothing: code 5 without a text gives "error 5".
    if (text.empty()) text = "error " + std::to_string(code);
    return text;
}

}  // namespace host::win
