// The program's resource file: its icon, drawn at build time from the SVG,
// and its version information, compiled into this test program.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "host/win/win_text.h"

namespace {
// The eight hex digits in the path are the language and code page of the string table, so a
// resource compiled under another pair gives "(missing)". The value points into `info`, and toUtf8
// turns it into a string of its own before returning.
std::string versionString(const std::vector<BYTE>& info, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\0c0a04b0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return "(missing)";
    return host::win::toUtf8(value);
}
}  // namespace

TEST(Resources, CarryTheIconInEverySize) {
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(FindResourceW(self, L"IDI_ICON1", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
    for (const int size : {16, 32, 48, 256}) {
        HICON icon = static_cast<HICON>(LoadImageW(self, L"IDI_ICON1", IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        // An icon without a colour bitmap has only its mask, which has the same width.
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        // GetIconInfo hands out bitmaps that the caller must delete, apart from the icon itself.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(Resources, CarryTheProgramsVersionInformation) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Size 0 means there is no version resource; the assertion stops the test before an empty
    // buffer is read.
    const DWORD size = GetFileVersionInfoSizeW(self, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(self, 0, size, info.data()));
    EXPECT_EQ(versionString(info, L"ProductName"), "Quelvo Zereraz");
    EXPECT_EQ(versionString(info, L"ProductVersion"), "1.0.12");
    EXPECT_EQ(versionString(info, L"FileDescription"), "QuelvoPOS: caja con y sin conexi\xC3\xB3n");
}
