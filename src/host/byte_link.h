#pragma once
// What the terminal exchange needs from a line: send bytes, and read one byte
// with a short bounded wait. The serial port implements it for real; tests
// script it, together with a clock they move themselves.

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace host {

// A failure of the line, carrying the system's or the serial library's text.
class LinkError : public std::runtime_error {
public:
    explicit LinkError(const std::string& text) : std::runtime_error(text) {}
};

class ByteLink {
public:
    virtual ~ByteLink() = default;  // closes the line
    // Writes every byte, then flushes. Throws LinkError.
    virtual void send(const QByteArray& bytes) = 0;
    // One read: a byte, or none when nothing arrived within a short wait (at
    // most about 200 ms) or the read was interrupted. Throws LinkError on any
    // other read failure.
    virtual std::optional<std::uint8_t> readByte() = 0;
};

struct LineSettings {
    std::string port;
    std::uint32_t baud = 9600;
    bool eightN1 = true;  // 8 data bits, no parity; otherwise 7 data bits, even parity
};

// Opens a line exclusively, or throws LinkError with the reason.
using LinkOpener = std::function<std::unique_ptr<ByteLink>(const LineSettings&)>;

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SteadyClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace host
