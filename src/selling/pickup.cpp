/*
 * Recognises customer codes with anchored patterns and turns the point's coded messages into
 * catalogue texts. Failures and warnings both go through pointMessage and differ in what they fall
 * back on when it gives nothing.
 */
#include "selling/pickup.h"

#include <QRegularExpression>

#include "base/errors.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"

namespace pickup {

std::optional<QString> customerCode(const QString& text) {
    static const QRegularExpression kPrefixed(QStringLiteral("^QUELVO-PR:\\s*([0-9]{6})$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]{6}$"));
    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch prefixed = kPrefixed.match(trimmed);
    if (prefixed.hasMatch()) return prefixed.captured(1);
    // Accepts digits typed in groups: "123 456" becomes "123456". Spaces are not tolerated inside
    // the digits after the prefix, since the compacted text still carries the prefix and fails the
    // digits pattern.
    QString compact = trimmed;
    compact.remove(kSpace);
    if (kDigits.match(compact).hasMatch()) return compact;
    return std::nullopt;
}

std::optional<QString> pointMessage(const QString& message) {
    static const QRegularExpression kPoint(
        QStringLiteral("^QUELVO_PUNTO_([A-Z_]+)(?:\\(([^)]*)\\))?\\s*:"));
    const QRegularExpressionMatch match = kPoint.match(message);
    if (!match.hasMatch()) return std::nullopt;
    const QString key = QStringLiteral("pickup.error.") + match.captured(1);
    // Checked before translating, so that a code the current language has no text for leaves the
    // choice of wording to the caller.
    if (!i18n::hasText(i18n::currentLanguage(), key)) return std::nullopt;
    return i18n::t(key, {{QStringLiteral("value"), match.captured(2)}});
}

QString errorText(std::exception_ptr error) {
    try {
        // A null pointer skips the rethrow and goes on to the shared text, as do other exceptions
        // and an ApiError that pointMessage does not recognise.
        if (error) std::rethrow_exception(error);
    } catch (const ApiError& refusal) {
        if (auto text = pointMessage(QString::fromStdString(refusal.message()))) return *text;
    } catch (...) {
    }
    return i18n::errorText(error);
}

QString warningText(const QString& message) {
    if (auto text = pointMessage(message)) return *text;
    return message;
}

}  // namespace pickup
