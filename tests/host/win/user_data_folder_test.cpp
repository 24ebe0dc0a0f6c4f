// The data folder is the roaming application-data folder, where an installed
// till's database is: not the local one.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "host/user_data_folder.h"
#include "host/win/win_text.h"

namespace {
// The lambda takes unsigned char because tolower is undefined for negative values, which the bytes
// of a non-ASCII user name can be.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
// An unset variable gives an empty string, which the test refuses before it builds a path from it.
std::string environment(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    return length ? host::win::toUtf8(std::wstring(value, length)) : std::string();
}
}  // namespace

TEST(DataFolder, IsTheIdentifierInTheRoamingAppDataFolder) {
    const std::string folder = host::userDataFolder();
    const std::string roaming = environment(L"APPDATA");
    const std::string local = environment(L"LOCALAPPDATA");
    ASSERT_FALSE(roaming.empty());
    ASSERT_FALSE(local.empty());
    // Windows paths ignore case, so both sides are lowered first.
    EXPECT_EQ(lower(folder), lower(roaming + "\\es.quelvo.zereraz"));
    // rfind from position 0 finds the text only at the start, so this reads "does not begin with
    // the local folder".
    EXPECT_NE(lower(folder).rfind(lower(local), 0), 0u) << "the local application-data folder";
    const std::string tail = "\\appdata\\roaming\\es.quelvo.zereraz";
    // The tail has 34 characters; a shorter folder would make the unsigned subtraction below wrap
    // around.
    ASSERT_GT(folder.size(), tail.size());
    EXPECT_EQ(lower(folder).substr(folder.size() - tail.size()), tail);
}
