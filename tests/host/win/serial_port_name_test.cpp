// Serial port names as Windows opens them: every plain name goes to the
// device namespace, which is the only way COM10 and above open.
#include <gtest/gtest.h>

#include "host/serial_port_name.h"

TEST(SerialPortName, PlainNamesGoToTheDeviceNamespace) {
    const std::pair<std::string, std::string> cases[] = {
        {"COM10", "\\\\.\\COM10"},
        {"COM3", "\\\\.\\COM3"},
        {"COM256", "\\\\.\\COM256"},
        {"\\\\.\\COM12", "\\\\.\\COM12"},  // already there: unchanged
    };
    for (const auto& [given, opened] : cases) EXPECT_EQ(host::systemPortName(given), opened) << given;
}
