// The single-instance lock on Windows: a named mutex whose name carries the
// user's SID and the data folder. It lives in the Global namespace so that
// the same user signed in twice (two sessions) still runs one till against
// the one roaming database; another user's till has another SID and never
// meets it. The mutex goes away with the last handle, so a crashed till
// leaves nothing behind.
#include "host/instance_lock.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "host/host_error.h"
#include "host/win/win_text.h"

namespace host {

namespace {

std::wstring currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    std::wstring sid;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t* text = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            sid = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

class MutexLock : public InstanceLock {
public:
    explicit MutexLock(HANDLE mutex) : m_mutex(mutex) {}
    ~MutexLock() override { CloseHandle(m_mutex); }

private:
    HANDLE m_mutex;
};

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const std::string& scope) {
    const std::wstring sid = currentUserSid();
    if (sid.empty()) throw HostError("no se ha podido leer el usuario de Windows");
    const std::wstring name =
        L"Global\\es.quelvo.zereraz." + sid + L"." + win::toWide(instanceLockTag(scope));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        // The name exists but this user may not open it: someone else made it,
        // and it is not this user's till.
        throw HostError(win::systemErrorText(error));
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new MutexLock(mutex));
}

}  // namespace host
