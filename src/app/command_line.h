#pragma once
// The two questions the program answers from a terminal, before any window
// system is touched: `--version` and `--help`. The till itself takes no
// option; everything else on its command line is left to Qt and ignored.

#include <optional>
#include <string>

namespace app_command_line {

// The text to print and leave with (exit code 0) when the arguments ask for
// the version or the help, else none: the program starts as usual.
std::optional<std::string> answer(int argc, const char* const* argv);

}  // namespace app_command_line
