/*
 * Chooses the message for a failed PIN by rethrowing the stored exception and catching it by type.
 * The device's refusals are told apart by their reason and the server's by their code, and both
 * share the same translated texts. A failure that matches no case leaves the try block and gets
 * the shared error text.
 */
#include "ui/account/pin_error_text.h"

#include "base/errors.h"
#include "operators/pin_records.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"

QString pinErrorText(std::exception_ptr failure) {
    // Rethrowing a null exception_ptr is undefined, so no failure is answered first, with an empty
    // text.
    if (!failure) return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const PinRefusedError& error) {
        const PinRefusal& refusal = error.refusal();
        if (refusal.reason == "wrong") {
            return i18n::t(QStringLiteral("pin.wrong"), {{QStringLiteral("n"), refusal.remaining}});
        }
        if (refusal.reason == "locked") return i18n::t(QStringLiteral("pin.locked"));
        if (refusal.reason == "unknown" || refusal.reason == "expired") {
            return i18n::t(QStringLiteral("pin.unknown_offline"));
        }
        if (refusal.reason == "discount_limit") return i18n::t(QStringLiteral("discount.limit"));
    } catch (const ApiError& error) {
        // The server's refusal of a PIN is said like the device's own, in the
        // interface language and with the attempts left, not in the server's words.
        const std::string code = error.code().value_or("");
        if (code == "PIN_LOCKED") return i18n::t(QStringLiteral("pin.locked"));
        const Json& body = error.body();
        // The message needs the number of attempts left; without an integer there, the failure
        // falls through to the shared text.
        if (code == "PIN_WRONG" && body.is_object() && body.contains("remaining") &&
            body["remaining"].is_number_integer()) {
            return i18n::t(QStringLiteral("pin.wrong"),
                           {{QStringLiteral("n"), body["remaining"].get<int>()}});
        }
    } catch (...) {
    }
    return i18n::errorText(failure);
}
