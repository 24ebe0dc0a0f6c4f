// quelvo-win-print: the Windows spooler path of the host from a command line,
// for the test that prints through Wine to a private CUPS scheduler.
//   quelvo-win-print --list          the printer names, one per line
//   quelvo-win-print NAME FILE       sends FILE's bytes to printer NAME as one raw job
// A failure prints the host's message on standard error and exits 1.
#include <cstdio>
#include <iterator>

#include "host/printer_system.h"
#include "stand_in.h"

int main() {
    const std::vector<std::string> arguments = standin::arguments();
    try {
        if (arguments.size() == 1 && arguments[0] == "--list") {
            for (const host::PrinterListEntry& entry : host::listSystemPrinters())
                std::printf("%s\n", entry.name.c_str());
            return 0;
        }
        if (arguments.size() != 2) {
            std::fprintf(stderr, "usage: quelvo-win-print --list | NAME FILE\n");
            return 2;
        }
        std::ifstream file(std::filesystem::path(host::win::toWide(arguments[1])), std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", arguments[1].c_str());
            return 2;
        }
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                             std::istreambuf_iterator<char>());
        host::printSystem(arguments[0], data);
        return 0;
    } catch (const host::HostError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
