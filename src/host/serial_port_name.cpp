/*
 * Puts a bare port name under the Windows device prefix.
 */
#include "host/serial_port_name.h"

namespace host {

std::string deviceNamespaceName(const std::string& name) {
    if (!name.empty() && name.front() == '\\') return name;
    return "\\\\.\\" + name;
}

}  // namespace host
