// The spooler side that needs no printer: a printer that is not there. The
// job that reaches a printer is checked from the Linux build, which prints
// through this code under Wine to its private CUPS scheduler
// (tests/host/wine_spooler_test.cpp).
#include <gtest/gtest.h>

#include "host/printer_system.h"

TEST(Spooler, APrinterThatIsNotInstalledGivesItsMessageWithTheName) {
    for (const std::string name : {"Retirada", "Impresora \xC2\xABVieja\xC2\xBB", ""}) {
        try {
            host::printSystem(name, {0x1B, 0x40, 0x0A});
            ADD_FAILURE() << "printed to " << name;
        } catch (const host::PrinterError& e) {
            EXPECT_EQ(std::string(e.what()), "No se encuentra la impresora \xC2\xAB" + name +
                                                 "\xC2\xBB en Windows");
        }
    }
}
