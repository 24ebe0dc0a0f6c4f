#pragma once
// The failure kinds that travel through the program's operations. Screens turn
// any of them into a text with the error text rule (i18n/error_text.h); nothing
// here carries a screen text except the server's own message.

#include <optional>
#include <stdexcept>
#include <string>

#include "base/json.h"

// The server answered with a status outside 200..299.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, std::string message, std::optional<std::string> code, Json body)
        : std::runtime_error(message),
          m_status(status),
          m_message(std::move(message)),
          m_code(std::move(code)),
          m_body(std::move(body)) {}
    int status() const { return m_status; }
    const std::string& message() const { return m_message; }
    const std::optional<std::string>& code() const { return m_code; }
    const Json& body() const { return m_body; }

private:
    int m_status;
    std::string m_message;
    std::optional<std::string> m_code;
    Json m_body;
};

// No usable answer from the server: no connection, time-out, unreadable body.
class NetworkError : public std::runtime_error {
public:
    NetworkError() : std::runtime_error(kMessage) {}
    static constexpr const char* kMessage = "Sin conexión con Quelvo";
};

// A sealed record of the local store could not be read back.
class LocalDataError : public std::runtime_error {
public:
    explicit LocalDataError(std::string key)
        : std::runtime_error("local_data:" + key), m_key(std::move(key)) {}
    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

// An operation refused with one short snake_case code ("not_ready", "other_store", ...).
class CodeError : public std::runtime_error {
public:
    explicit CodeError(std::string code) : std::runtime_error(code), m_code(std::move(code)) {}
    const std::string& code() const { return m_code; }

private:
    std::string m_code;
};

// Offline numbering refused: the computer's date is earlier than the day of the
// last ticket of the device's series, so a new ticket would go back in time.
// Both days are calendar days (YYYY-MM-DD); the series is left untouched.
class SeriesDateError : public std::runtime_error {
public:
    SeriesDateError(std::string day, std::string lastDay)
        : std::runtime_error("series_date: " + day + " < " + lastDay),
          m_day(std::move(day)),
          m_lastDay(std::move(lastDay)) {}
    const std::string& day() const { return m_day; }
    const std::string& lastDay() const { return m_lastDay; }

private:
    std::string m_day;
    std::string m_lastDay;
};

// The device was deactivated on the store's panel: it may no longer sell offline
// nor send anything.
class RevokedError : public std::runtime_error {
public:
    RevokedError() : std::runtime_error(kMessage) {}
    static constexpr const char* kMessage =
        "Este equipo está dado de baja: no puede vender sin conexión";
};
