#pragma once
// The one rule that turns any failure into the text a screen shows. Screens
// with their own server codes (PIN refusals, pickup point, online orders) put
// their mapping in front of this and fall back to it.

#include <QString>
#include <exception>

namespace i18n {

// In order: no connection → "error.network"; a series date error →
// "error.series_date"; a revoked device → "error.revoked"; an unreadable local
// record → "local_data.title"; a server refusal → the server's own message;
// anything else: its message read as a code, shown as "error." + code when that
// key has a text, "cart.tracked_offline" for "tracked_offline", else the
// message itself.
QString errorText(const QString& lang, const std::exception& error);
QString errorText(const std::exception& error);

// The same for whatever was thrown; a value that is not an exception is read
// as text when it is one (a string), else as the code "unknown".
QString errorText(const QString& lang, std::exception_ptr error);
QString errorText(std::exception_ptr error);

// The last step of the rule alone, for a message or code already in hand.
QString codeText(const QString& lang, const QString& message);

}  // namespace i18n
