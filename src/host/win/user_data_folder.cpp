// The data folder on Windows: FOLDERID_RoamingAppData\es.quelvo.zereraz. The
// roaming folder, not the local one, since that is where installed tills
// keep their database; Qt's configuration location would be the local one.
#include "host/user_data_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "app_info.h"
#include "host/win/win_text.h"

namespace host {

std::string userDataFolder() {
    PWSTR roaming = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming);
    std::wstring folder = SUCCEEDED(result) && roaming ? std::wstring(roaming) : std::wstring();
    CoTaskMemFree(roaming);
    if (folder.empty()) return std::string();
    if (folder.back() != L'\\') folder += L'\\';
    return win::toUtf8(folder) + app_info::kIdentifier;
}

}  // namespace host
