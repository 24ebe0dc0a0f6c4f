// The single-instance lock: one holder per user and data folder, across
// processes, given up when the holder lets go or ends.
#include <gtest/gtest.h>

#include <windows.h>

#include "host/instance_lock.h"
#include "test_support.h"

namespace {

// Runs this test program as the second process (see main.cpp) and answers its
// exit code: 0 lock taken, 3 refused, 4 the lock could not be made.
DWORD secondProcessTries(const std::string& scope) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --try-instance-lock " +
                        std::wstring(scope.begin(), scope.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "the second process did not start: " << GetLastError();
        return 99;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
}

std::string uniqueScope(const char* name) {
    return std::string("C:\\users\\test\\") + name + "-" + std::to_string(GetCurrentProcessId()) +
           "-" + std::to_string(GetTickCount64());
}

}  // namespace

TEST(InstanceLock, HeldByOneProcessAndRefusedToASecond) {
    const std::string scope = uniqueScope("lock-across");
    auto held = host::InstanceLock::acquire(scope);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(secondProcessTries(scope), 3u) << "a second process took the held lock";
    // Another data folder is another till.
    EXPECT_EQ(secondProcessTries(scope + "-other"), 0u);
    held.reset();
    EXPECT_EQ(secondProcessTries(scope), 0u) << "the lock stayed taken after it was let go";
}

TEST(InstanceLock, ASecondHolderInTheSameProcessIsRefusedToo) {
    const std::string scope = uniqueScope("lock-within");
    auto first = host::InstanceLock::acquire(scope);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host::InstanceLock::acquire(scope), nullptr);
    first.reset();
    EXPECT_NE(host::InstanceLock::acquire(scope), nullptr);
}
