#pragma once
// The Concert exchange with a bank card terminal in cash-register mode: the
// payment request, its framing, the link-layer handshakes and the reading of
// the terminal's answer. Both exchanges block the calling thread (never the
// main thread) and open and close the line themselves.

#include <QByteArray>
#include <atomic>
#include <cstdint>

#include "host/byte_link.h"
#include "host/terminal_records.h"

namespace host {

namespace concert {
constexpr std::uint8_t STX = 0x02;
constexpr std::uint8_t ETX = 0x03;
constexpr std::uint8_t EOT = 0x04;
constexpr std::uint8_t ENQ = 0x05;
constexpr std::uint8_t ACK = 0x06;
constexpr std::uint8_t NAK = 0x15;

// Exclusive-or of the text bytes and ETX, high bit cleared.
std::uint8_t lrc(const QByteArray& text);
// STX, text, ETX, LRC.
QByteArray frame(const QByteArray& text);
}  // namespace concert

// Sends the amount to the terminal and waits for its verdict. Every failure
// becomes an outcome: not_sent only when the amount certainly never reached
// the terminal, uncertain as soon as it may have. `cancel` is read before each
// call of the terminal, never written.
TpeOutcome concert_pay(const TpeRequest& request, const std::atomic<bool>& cancel);
TpeOutcome concert_pay(const TpeRequest& request, const std::atomic<bool>& cancel,
                       const LinkOpener& open, const Clock& clock);

// Calls the terminal once (ENQ) and answers whether it acknowledged within
// 3 s; no request is sent, so nothing can be charged. Throws LinkError with
// the port's or the system's text. Only port, baud and framing are used.
bool concert_ping(const TpeRequest& request);
bool concert_ping(const TpeRequest& request, const LinkOpener& open, const Clock& clock);

// The line settings a request asks for.
LineSettings lineSettings(const TpeRequest& request);

}  // namespace host
