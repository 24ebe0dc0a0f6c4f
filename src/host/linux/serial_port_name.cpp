#include "host/serial_port_name.h"

namespace host {

// QSerialPort takes a device path, or a name under /dev, as it is.
std::string systemPortName(const std::string& name) {
    return name;
}

}  // namespace host
