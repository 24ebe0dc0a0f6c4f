// The single-instance lock on Linux: one holder per data folder. (Two real
// processes meet it in tests/e2e/process_start_test.cpp; the Windows lock has
// its own test under Wine.)
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "host/instance_lock.h"

TEST(InstanceLock, OneHolderPerScopeUntilItLetsGo) {
    QTemporaryDir dir;  // a scope no other test or till uses
    ASSERT_TRUE(dir.isValid());
    const std::string scope = dir.path().toStdString();
    auto first = host::InstanceLock::acquire(scope);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host::InstanceLock::acquire(scope), nullptr) << "a second holder took the lock";
    auto other = host::InstanceLock::acquire(scope + "/other");
    EXPECT_NE(other, nullptr) << "another data folder is another till";
    first.reset();
    EXPECT_NE(host::InstanceLock::acquire(scope), nullptr) << "the lock stayed taken after it was let go";
}

