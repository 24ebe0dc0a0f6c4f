/*
 * Exchanges bytes over a serial port with blocking waits and reports port failures as LinkError.
 * Opening returns a link that owns the configured port and closes it on destruction. Sending waits
 * until the port's write buffer is empty, while reading yields one byte at a time, or nothing when
 * none came.
 */
#include "host/serial_link.h"

#include <QString>
#include <limits>

namespace host {

namespace {
constexpr int kReadWaitMs = 200;
constexpr int kWriteWaitMs = 2000;

std::string text(const QSerialPort& port) {
    return port.errorString().toStdString();
}
}  // namespace

std::unique_ptr<SerialLink> SerialLink::open(const LineSettings& settings) {
    // Owned from the start, so a throw during set-up also frees the port.
    std::unique_ptr<SerialLink> link(new SerialLink);
    QSerialPort& port = link->m_port;
    // The cast below is to a signed 32-bit number, where a rate above 2147483647 would not fit.
    if (settings.baud > static_cast<std::uint32_t>(std::numeric_limits<qint32>::max())) {
        throw LinkError("velocidad no admitida: " + std::to_string(settings.baud));
    }
    port.setPortName(QString::fromStdString(systemPortName(settings.port)));
    if (!port.setBaudRate(static_cast<qint32>(settings.baud)) ||
        !port.setDataBits(settings.eightN1 ? QSerialPort::Data8 : QSerialPort::Data7) ||
        !port.setParity(settings.eightN1 ? QSerialPort::NoParity : QSerialPort::EvenParity) ||
        !port.setStopBits(QSerialPort::OneStop) ||
        !port.setFlowControl(QSerialPort::NoFlowControl)) {
        throw LinkError(text(port));
    }
    // QSerialPort opens exclusively: a lock file and TIOCEXCL on Unix, no
    // sharing on Windows.
    if (!port.open(QIODevice::ReadWrite)) throw LinkError(text(port));
    return link;
}

SerialLink::~SerialLink() {
    if (m_port.isOpen()) m_port.close();
}

void SerialLink::send(const QByteArray& bytes) {
    if (m_port.write(bytes) != bytes.size()) throw LinkError(text(m_port));
    // Each wait gets its own 2000 ms, so the limit is on a stall, not on the whole message.
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(kWriteWaitMs)) {
            if (m_port.error() == QSerialPort::NoError ||
                m_port.error() == QSerialPort::TimeoutError) {
                throw LinkError("escritura no terminada a tiempo");
            }
            throw LinkError(text(m_port));
        }
    }
    if (m_port.error() != QSerialPort::NoError && m_port.error() != QSerialPort::TimeoutError) {
        throw LinkError(text(m_port));
    }
    m_port.flush();
}

std::optional<std::uint8_t> SerialLink::readByte() {
    // Buffered bytes are returned at once; only an empty buffer starts the wait.
    if (m_port.bytesAvailable() == 0 && !m_port.waitForReadyRead(kReadWaitMs)) {
        const auto error = m_port.error();
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
            // Silence is a normal answer, so its time-out is not left behind as the port's error.
            m_port.clearError();
            return std::nullopt;
        }
        throw LinkError(text(m_port));
    }
    char c;
    if (!m_port.getChar(&c)) return std::nullopt;
    return static_cast<std::uint8_t>(c);
}

}  // namespace host
