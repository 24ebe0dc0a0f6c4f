/*
 * Scans the arguments from left to right and returns the text for the first one it knows, built
 * from the app_info constants. The caller does the printing and leaves.
 */
#include "app/command_line.h"

#include <string_view>

#include "app_info.h"

namespace app_command_line {

namespace {

std::string versionText() {
    return std::string(app_info::kExecutable) + " " + app_info::kVersion + "\n";
}

std::string helpText() {
    std::string text;
    text += "Uso: ";
    text += app_info::kExecutable;
    text += " [--version | --help]\n\n";
    text += app_info::kDescription;
    text += "\n\n";
    text += "La caja no tiene más opciones: se configura en sus ajustes y guarda sus datos\n"
            "cifrados en ~/.config/";
    text += app_info::kIdentifier;
    text += ", con su registro (";
    text += app_info::kExecutable;
    text += ".log).\n\n";
    text += "  --version  muestra la versión y termina\n";
    text += "  --help     muestra esta ayuda y termina\n";
    return text;
}

}  // namespace

// Unknown arguments are passed over, so "--foo --help" still gives the help, and "-v -h" gives the
// version only.
std::optional<std::string> answer(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as empty text, because a string_view must not be built from a null
        // pointer.
        const std::string_view argument(argv[i] ? argv[i] : "");
        if (argument == "--version" || argument == "-v") return versionText();
        if (argument == "--help" || argument == "-h") return helpText();
    }
    return std::nullopt;
}

}  // namespace app_command_line
