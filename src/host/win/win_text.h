#pragma once
// Text at the edge of the Win32 API: UTF-8 inside the host, UTF-16 for the
// system, and the system's own description of an error code. Windows only.

#include <windows.h>

#include <string>

namespace host::win {

std::wstring toWide(const std::string& text);
std::string toUtf8(const std::wstring& text);
std::string toUtf8(const wchar_t* text);  // a null pointer gives ""

// FormatMessageW's text for `code`, without the trailing line break; "error N"
// when the system has none.
std::string systemErrorText(DWORD code);

}  // namespace host::win
