#pragma once
// The program's own log, for the owner to send to support: when it started
// and which version, which screen it showed, and every failure with its text.
//
// Nothing secret may reach it: no password, PIN, token, key or card data.
// That is kept by what the functions below accept: fixed names chosen by the
// code (a screen, an action) and failures read by their kind, never a request
// or answer body. Whatever text does get through (a server's message, a
// warning of Qt itself) is scrubbed on the way in by `scrub`, as a second
// guard.

#include <QString>
#include <cstdint>
#include <exception>
#include <string_view>

namespace app_log {

// The log's file name in the data folder, and its rotation: when the file
// would grow past kMaxBytes it becomes ".1" (the older ones move up to
// ".kKeptFiles", the oldest is dropped) and a new file starts.
inline constexpr const char* kFileName = "quelvo-zereraz.log";
inline constexpr std::int64_t kMaxBytes = 1024 * 1024;
inline constexpr int kKeptFiles = 3;

// Starts writing every message of the process (these functions and Qt's own
// warnings) to `folder`/kFileName, besides the standard error output. Until
// then, and after close(), the messages go only to the standard error.
// `maxBytes` is for tests.
void open(const QString& folder, std::int64_t maxBytes = kMaxBytes);
void close();
// The file being written, or empty when the log is not open.
QString filePath();

// The program started: its version and system.
void started(std::string_view version, std::string_view platform);
// The window now shows `screen`, a fixed name ("lock", "main", "vender", …).
void screen(std::string_view screen);
// `action` (a fixed name of the code that ran) failed with `error`: its kind,
// and the server's status, code and message, or the program's code, or the
// exception's text. A server's answer body is never written.
void failure(std::string_view action, std::exception_ptr error);

// `text` with what looks like a secret replaced by "[…]": the value after a
// word such as password, pin, token, secret or key, a bearer credential, a
// long run of letters and digits (a token, a key in Base64 or hex) and a
// run of 13 to 19 digits (a card number). Line breaks become spaces.
QString scrub(const QString& text);

}  // namespace app_log
