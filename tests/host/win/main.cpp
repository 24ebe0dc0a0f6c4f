// Test entry of the Windows host tests. With --try-instance-lock SCOPE the
// program is instead the second process of the single-instance test: it
// tries the lock once and answers with its exit code.
#include <gtest/gtest.h>

#include <cstring>

#include "host/host_error.h"
#include "host/instance_lock.h"

namespace {
constexpr int kLockTaken = 0;
constexpr int kLockRefused = 3;
constexpr int kLockFailed = 4;
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--try-instance-lock") == 0) {
        try {
            return host::InstanceLock::acquire(argv[2]) ? kLockTaken : kLockRefused;
        } catch (const host::HostError&) {
            return kLockFailed;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
