// quelvo-win-print: the Windows spooler path of the host from a command line,
// for the test that prints through Wine to a private CUPS scheduler.
//   quelvo-win-print --list          the printer names, one per line
//   quelvo-win-print NAME FILE       sends FILE's bytes to printer NAME as one raw job
// A failure prints the host's message on standard error and exits 1.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/printer_system.h"
#include "host/win/win_text.h"

int main() {
    // The arguments as UTF-8, as the host takes printer names.
    int argc = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> argv;
    for (int i = 0; i < argc; ++i) argv.push_back(host::win::toUtf8(wide[i]));
    LocalFree(wide);
    try {
        if (argc == 2 && argv[1] == "--list") {
            for (const host::PrinterListEntry& entry : host::listSystemPrinters())
                std::printf("%s\n", entry.name.c_str());
            return 0;
        }
        if (argc != 3) {
            std::fprintf(stderr, "usage: quelvo-win-print --list | NAME FILE\n");
            return 2;
        }
        std::ifstream file(std::filesystem::path(host::win::toWide(argv[2])), std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[2].c_str());
            return 2;
        }
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                             std::istreambuf_iterator<char>());
        host::printSystem(argv[1], data);
        return 0;
    } catch (const host::HostError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
