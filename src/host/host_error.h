#pragma once
// The failure of a host command: one message text, shown or compared by the
// caller exactly as it stands. Standard C++ only, so that the Windows-only
// files can use it without Qt.

#include <stdexcept>
#include <string>

namespace host {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace host
