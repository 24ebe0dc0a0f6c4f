// The rule that turns any failure into the text a screen shows.
#include <gtest/gtest.h>
#include <QString>

#include "base/errors.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"

namespace {

// Takes the expected text from the catalogue, so rewording a message does not break these tests.
// Keys are plain ASCII, which makes the Latin-1 conversion exact.
QString es(const char* key) {
    return i18n::translate("es", QString::fromLatin1(key));
}

}  // namespace

TEST(ErrorText, EachFailureKindGetsItsText) {
    struct Case {
        // An exception_ptr can hold any thrown type, so one table covers error classes, strings
        // and even an int.
        std::exception_ptr error;
        QString expected;
        const char* what;
    };
    // The type decides before the text does: "not_ready" inside an ApiError is shown literally,
    // while the same word in a CodeError is looked up. A code may have its text outside the
    // "error." family, as tracked_offline does under "cart.". A code with no text is returned
    // unchanged. The C string row holds a const char*, since make_exception_ptr takes its argument
    // by value and the array decays.
    const Case cases[] = {
        {std::make_exception_ptr(NetworkError()), es("error.network"), "no connection"},
        {std::make_exception_ptr(SeriesDateError("2025-01-01", "2025-03-04")),
         es("error.series_date"), "clock before the last ticket"},
        {std::make_exception_ptr(RevokedError()), es("error.revoked"), "revoked device"},
        {std::make_exception_ptr(LocalDataError("device:book")), es("local_data.title"),
         "unreadable record"},
        // The server's own text, as it stands, even when it looks like one of our codes.
        {std::make_exception_ptr(
             ApiError(409, "El equipo no tiene serie", std::nullopt, Json::object())),
         "El equipo no tiene serie", "server refusal"},
        {std::make_exception_ptr(ApiError(400, "not_ready", std::string("X"), Json::object())),
         "not_ready", "server message that looks like a code"},
        {std::make_exception_ptr(CodeError("not_ready")), es("error.not_ready"),
         "code with a text"},
        {std::make_exception_ptr(CodeError("other_store")), es("error.other_store"),
         "another code"},
        {std::make_exception_ptr(std::runtime_error("pin_again")), es("error.pin_again"),
         "plain exception code"},
        {std::make_exception_ptr(CodeError("tracked_offline")), es("cart.tracked_offline"),
         "tracked_offline"},
        {std::make_exception_ptr(CodeError("no_such_code")), "no_such_code", "unknown code"},
        {std::make_exception_ptr(std::runtime_error("El equipo no tiene serie")),
         QString::fromUtf8("El equipo no tiene serie"), "a whole sentence"},
        {std::make_exception_ptr(std::runtime_error("")), "", "empty message"},
        // Whatever else is thrown.
        {std::make_exception_ptr(QStringLiteral("charging")), es("error.charging"),
         "thrown QString"},
        {std::make_exception_ptr(std::string("Sin papel")), "Sin papel", "thrown std::string"},
        {std::make_exception_ptr("sale_failed"), es("error.sale_failed"), "thrown C string"},
        {std::make_exception_ptr(42), "unknown", "thrown int"},
    };
    for (const Case& c : cases) {
        // The language is passed in, so the result does not depend on the current language left by
        // another test.
        EXPECT_EQ(i18n::errorText(QStringLiteral("es"), c.error), c.expected) << c.what;
    }
    // Rethrowing a null exception_ptr is undefined behaviour, so it has to be handled before the
    // error is inspected; it gives an empty text.
    EXPECT_EQ(i18n::errorText(QStringLiteral("es"), std::exception_ptr()), QString());
}

TEST(ErrorText, NetworkErrorIsNotShownWithItsOwnMessage) {
    // The network failure's message is a Spanish sentence of the engine; the
    // screen text comes from the catalogue in the interface language.
    EXPECT_EQ(i18n::errorText(QStringLiteral("en"), NetworkError()), "No connection to Quelvo.");
    EXPECT_EQ(i18n::errorText(QStringLiteral("fr"), NetworkError()),
              i18n::translate("fr", "error.network"));
    // A plain exception's message can reach the screen, as the table above shows. This inequality
    // proves that NetworkError was recognised by type and did not take that route.
    EXPECT_NE(i18n::errorText(QStringLiteral("fr"), NetworkError()),
              QString::fromUtf8(NetworkError::kMessage));
}

TEST(ErrorText, FollowsTheLanguage) {
    // These calls pass the error object itself instead of an exception_ptr; both forms must reach
    // the same rule.
    EXPECT_EQ(i18n::errorText(QStringLiteral("ar"), CodeError("not_ready")),
              i18n::translate("ar", "error.not_ready"));
    EXPECT_EQ(i18n::errorText(QStringLiteral("fr"), CodeError("tracked_offline")),
              i18n::translate("fr", "cart.tracked_offline"));
    EXPECT_EQ(i18n::errorText(QStringLiteral("ar"), RevokedError()),
              i18n::translate("ar", "error.revoked"));

    // The forms without a language argument read the current language, which is shared by the
    // whole process.
    i18n::setCurrentLanguage("fr");
    EXPECT_EQ(i18n::errorText(CodeError("charging")), i18n::translate("fr", "error.charging"));
    EXPECT_EQ(i18n::errorText(std::make_exception_ptr(NetworkError())),
              i18n::translate("fr", "error.network"));
    // Puts the shared language back, because other tests expect to start in Spanish. The checks
    // above are EXPECTs, so a failed one still reaches this line.
    i18n::setCurrentLanguage("es");
}

TEST(ErrorText, SeriesDateErrorCarriesBothDays) {
    // Both days are strings, so swapping them would still compile; the two checks below fix the
    // order as the ticket's day first and the last day second.
    const SeriesDateError error("2025-01-01", "2025-03-04");
    EXPECT_EQ(error.day(), "2025-01-01");
    EXPECT_EQ(error.lastDay(), "2025-03-04");
}
