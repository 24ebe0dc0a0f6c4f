// Test entry for tests without widgets: a Qt core application around GoogleTest,
// so that event loops, timers and sockets work inside tests.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
