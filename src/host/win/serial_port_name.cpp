#include "host/serial_port_name.h"

namespace host {

// COM1..COM9 also open by their plain names, COM10 and above only in the
// device namespace, so every plain name goes there.
std::string systemPortName(const std::string& name) {
    return deviceNamespaceName(name);
}

}  // namespace host
