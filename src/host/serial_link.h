#pragma once
// The card terminal's serial line on QSerialPort: opened exclusively, with the
// requested speed and 8N1 or 7E1, no flow control, and reads that give up
// after 200 ms. Used from one worker thread for the whole exchange.

#include <QSerialPort>
#include <memory>
#include <string>

#include "host/byte_link.h"
#include "host/serial_port_name.h"

namespace host {

class SerialLink final : public ByteLink {
public:
    // Opens the port or throws LinkError with the serial library's text. The
    // line is set up before the port opens: some devices (pseudo-terminals
    // among them) refuse a change of framing once open.
    static std::unique_ptr<SerialLink> open(const LineSettings& settings);
    ~SerialLink() override;

    void send(const QByteArray& bytes) override;
    std::optional<std::uint8_t> readByte() override;

private:
    SerialLink() = default;
    QSerialPort m_port;
};

}  // namespace host
