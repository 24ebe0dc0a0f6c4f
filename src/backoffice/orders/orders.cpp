/*
 * Decides which orders still need work, and turns failures into text for the person at the till.
 * Lists, counts and the chime test all rest on hasLinesToPrepare and needsAttention, which accept
 * malformed records without throwing on a missing list. For errors, errorText hands a refusal's
 * message to platformText, which splits it with parsePlatformCode; when either finds nothing, the
 * general text from i18n is used.
 */
#include "backoffice/orders/orders.h"

#include <QRegularExpression>

#include "base/errors.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"

namespace orders {

namespace {

// The reference points into `value` or to a shared empty array, so it must not outlive `value`.
const Json& arrayOf(const Json& value, const char* member) {
    static const Json kEmpty = Json::array();
    if (!value.is_object()) return kEmpty;
    const auto found = value.find(member);
    return found != value.end() && found->is_array() ? *found : kEmpty;
}

std::string textOf(const Json& value, const char* member) {
    if (!value.is_object()) return {};
    const auto found = value.find(member);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

bool hasLinesToPrepare(const Json& order) {
    return !arrayOf(order, "to_prepare").empty();
}

// Lines to prepare are enough by themselves. Otherwise work remains only if there is a carrier and
// some package has not been requested: of two packages with one requested the answer is true, and
// with carrier "ninguno" it is false whatever the packages say.
bool needsAttention(const Json& order) {
    if (hasLinesToPrepare(order)) return true;
    const std::string carrier = textOf(order, "carrier");
    if (carrier.empty() || carrier == "ninguno") return false;
    for (const Json& package : arrayOf(order, "ready")) {
        if (!(package.is_object() && package.value("carrier_requested", false) == true)) return true;
    }
    return false;
}

std::vector<Json> attentionOrders(const Json& list) {
    std::vector<Json> out;
    if (!list.is_array()) return out;
    for (const Json& order : list) {
        if (needsAttention(order)) out.push_back(order);
    }
    return out;
}

// Counts by the same test as attentionOrders, without copying the records.
long long attentionCount(const Json& list) {
    if (!list.is_array()) return 0;
    long long count = 0;
    for (const Json& order : list) count += needsAttention(order) ? 1 : 0;
    return count;
}

std::set<std::string> orderIds(const Json& list) {
    std::set<std::string> ids;
    if (!list.is_array()) return ids;
    for (const Json& order : list) ids.insert(textOf(order, "id"));
    return ids;
}

// `seen` must hold the ids from the list before this one. An order in it never counts, even if it
// has gained lines since.
bool bringsNewOrderToPrepare(const std::set<std::string>& seen, const Json& list) {
    if (!list.is_array()) return false;
    for (const Json& order : list) {
        if (!seen.count(textOf(order, "id")) && hasLinesToPrepare(order)) return true;
    }
    return false;
}

std::optional<PlatformCode> parsePlatformCode(const QString& message) {
    // The value in brackets and the text after the colon are both optional, and the dot option
    // lets that text run over several lines. "CODE(30): text" gives value "30".
    static const QRegularExpression kForm(
        QStringLiteral("^(QUELVO_[A-Z_]+)(?:\\(([^()]*)\\))?(?::\\s*(.*))?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = kForm.match(message.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    PlatformCode out;
    out.code = match.captured(1);
    out.value = match.captured(2);
    // The start is -1 only when the brackets are absent, so "CODE()" has a value, though an empty
    // one. The value takes the detail's place when present; "CODE: text" gives the detail "text".
    const bool hasValue = match.capturedStart(2) >= 0;
    out.detail = hasValue ? out.value : match.captured(3);
    return out;
}

std::optional<QString> platformText(const QString& lang, const QString& message) {
    const auto parsed = parsePlatformCode(message);
    if (!parsed) return std::nullopt;
    QString key = QStringLiteral("orders.error.") + parsed->code;
    // The code's own text comes first. Two families of codes share a fallback, so an unlisted
    // member still gets a fitting message; any other unknown code gives nothing, and the caller
    // falls back to its general text.
    if (!i18n::hasText(lang, key)) {
        if (parsed->code.startsWith(QLatin1String("QUELVO_TRANSPORTE_"))) {
            key = QStringLiteral("orders.error.QUELVO_TRANSPORTE_FALLO");
        } else if (parsed->code.startsWith(QLatin1String("QUELVO_ENVIOS_"))) {
            key = QStringLiteral("orders.error.QUELVO_ENVIOS_TEMPORAL");
        } else {
            return std::nullopt;
        }
    }
    return i18n::translate(lang, key,
                           {{QStringLiteral("value"), parsed->value},
                            {QStringLiteral("detail"), parsed->detail}});
}

QString errorText(const QString& lang, std::exception_ptr error) {
    try {
        // Rethrowing is how the type behind an exception_ptr is found. A null pointer skips this
        // and goes on to the general text.
        if (error) std::rethrow_exception(error);
    } catch (const ApiError& refused) {
        if (auto text = platformText(lang, QString::fromStdString(refused.message()))) return *text;
    } catch (...) {
    }
    // The catches above lose nothing: `error` still holds the exception, and the general text is
    // made from it.
    return i18n::errorText(lang, error);
}

QString errorText(std::exception_ptr error) {
    return errorText(i18n::currentLanguage(), std::move(error));
}

}  // namespace orders
