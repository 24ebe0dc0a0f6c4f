#pragma once
// How a serial port's name, as the user sees it, becomes the name the system
// opens. Plain standard C++: the Windows side builds without Qt too.

#include <string>

namespace host {

// Windows: a name without a leading backslash goes to the device namespace
// (so that COM10 and above open); elsewhere the name is used as it is.
std::string systemPortName(const std::string& name);

// "\\.\" + name unless the name already starts with a backslash.
std::string deviceNamespaceName(const std::string& name);

}  // namespace host
