// The port names a technician may type in the terminal settings: device
// names and paths only, nothing that reaches outside the serial devices.

#include <gtest/gtest.h>

#include "terminal/terminal_settings.h"

namespace {

// Feeds typed texts through terminal::typedPortName, which answers the name to store, or nothing
// when it refuses the text.
TEST(TypedPortName, TakesDeviceNamesAndPathsAndRefusesEverythingElse) {
    // Blanks at the ends are cut before the check, so "COM3" with a line break behind it passes
    // while a tab inside the name is refused. A path under /dev may have several levels, but no
    // empty, "." or ".." step.
    const struct {
        const char* typed;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"COM3", "COM3"},
        {"  COM12 ", "COM12"},
        {"ttyUSB0", "ttyUSB0"},
        {"/dev/ttyACM0", "/dev/ttyACM0"},
        {"/dev/pts/7", "/dev/pts/7"},
        {"/dev/serial/by-id/usb-Bank_Terminal_0001-if00-port0",
         "/dev/serial/by-id/usb-Bank_Terminal_0001-if00-port0"},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",
         "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"},
        {R"(\\.\COM10)", R"(\\.\COM10)"},
        {"", nullptr},
        {"   ", nullptr},
        {"/etc/passwd", nullptr},
        {"/dev/../etc/passwd", nullptr},
        {"/dev/./ttyS0", nullptr},
        {"/dev//ttyS0", nullptr},
        {"/dev/", nullptr},
        {"../ttyS0", nullptr},
        {"..", nullptr},
        {"pts/7", nullptr},
        {"COM3 & calc", nullptr},
        {"COM3;rm -rf ~", nullptr},
        {"$(reboot)", nullptr},
        {"`id`", nullptr},
        {"COM3\n", "COM3"},
        {"CO\tM3", nullptr},
        {R"(\\server\share\x)", nullptr},
        {R"(C:\Windows\win.ini)", nullptr},
        {"Puerto ñ", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> stored = terminal::typedPortName(QString::fromUtf8(c.typed));
        if (c.stored) {
            // value_or turns a wrong refusal into a readable difference, where reading an empty
            // optional would be undefined.
            EXPECT_EQ(stored.value_or("(refused)"), c.stored) << c.typed;
        } else {
            // GoogleTest evaluates the streamed text only when the check fails, so *stored is read
            // only when there is a value.
            EXPECT_FALSE(stored.has_value()) << c.typed << " gave " << *stored;
        }
    }
    // The limit from both sides: 255 characters are the longest name taken, 256 are refused.
    EXPECT_FALSE(terminal::typedPortName(QString(256, u'a')).has_value()) << "too long";
    EXPECT_TRUE(terminal::typedPortName(QString(255, u'a')).has_value());
}

}  // namespace
