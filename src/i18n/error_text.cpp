/*
 * Turns a failure into display text by testing its type first and reading its message as a code
 * last. The overloads for a thrown pointer unwrap it and join the same path, and codeText is where
 * it ends. The first matching type wins, so the order of the tests matters.
 */
#include "i18n/error_text.h"

#include <string>

#include "base/errors.h"
#include "i18n/i18n.h"

namespace i18n {

// hasText also accepts a key found only in the Spanish table, so such a code is shown in Spanish
// and not as a raw code. An empty message comes back empty.
QString codeText(const QString& lang, const QString& message) {
    if (!message.isEmpty()) {
        const QString key = QStringLiteral("error.") + message;
        if (hasText(lang, key)) return translate(lang, key);
    }
    if (message == u"tracked_offline")
        return translate(lang, QStringLiteral("cart.tracked_offline"));
    return message;
}

QString errorText(const QString& lang, const std::exception& error) {
    if (dynamic_cast<const NetworkError*>(&error))
        return translate(lang, QStringLiteral("error.network"));
    if (dynamic_cast<const SeriesDateError*>(&error)) {
        return translate(lang, QStringLiteral("error.series_date"));
    }
    if (dynamic_cast<const RevokedError*>(&error))
        return translate(lang, QStringLiteral("error.revoked"));
    if (dynamic_cast<const LocalDataError*>(&error)) {
        return translate(lang, QStringLiteral("local_data.title"));
    }
    if (const auto* api = dynamic_cast<const ApiError*>(&error)) {
        // The server's message is shown as it came, without being looked up as a code.
        return QString::fromStdString(api->message());
    }
    return codeText(lang, QString::fromUtf8(error.what()));
}

// Reads the current language, which belongs to the user interface thread; other threads should
// pass the language themselves.
QString errorText(const std::exception& error) {
    return errorText(currentLanguage(), error);
}

QString errorText(const QString& lang, std::exception_ptr error) {
    if (!error) return QString();
    try {
        // Rethrowing is the only way to learn what the pointer holds; the handlers below then sort
        // it by type.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(lang, e);
    } catch (const QString& text) {
        return codeText(lang, text);
    } catch (const std::string& text) {
        return codeText(lang, QString::fromStdString(text));
    } catch (const char* text) {
        return codeText(lang, QString::fromUtf8(text));
    } catch (...) {
        return codeText(lang, QStringLiteral("unknown"));
    }
}

QString errorText(std::exception_ptr error) {
    return errorText(currentLanguage(), std::move(error));
}

}  // namespace i18n
