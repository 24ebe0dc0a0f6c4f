// The pickup point's customer codes and the texts of its refusals.

#include <gtest/gtest.h>

#include "base/errors.h"
#include "i18n/i18n.h"
#include "selling/pickup.h"

namespace {

// The table pairs an input with its code, and nullptr stands for input that must be refused. The
// rows fix the rules: whitespace is dropped wherever it stands, the prefix matches in either case
// but needs its colon, and exactly six digits must remain.
TEST(Pickup, CustomerCodesFromWhatWasTypedOrScanned) {
    const std::pair<const char*, const char*> cases[] = {
        {"487081", "487081"},
        {"  487081 ", "487081"},
        {"487 081", "487081"},
        {"48 70\t81", "487081"},
        {"QUELVO-PR:487081", "487081"},
        {"quelvo-pr:  487081", "487081"},
        {" Quelvo-Pr: 487081 ", "487081"},
        {"48708", nullptr},
        {"4870811", nullptr},
        {"48708a", nullptr},
        {"QUELVO-PR:48708", nullptr},
        {"QUELVO-PR:4870811", nullptr},
        {"QUELVO-PR 487081", nullptr},
        {"PR-ES-1001", nullptr},
        {"", nullptr},
        {"٤٨٧٠٨١", nullptr},  // only ASCII digits make a code
    };
    for (const auto& [text, code] : cases) {
        const auto found = pickup::customerCode(QString::fromUtf8(text));
        if (code) {
            ASSERT_TRUE(found.has_value()) << text;
            EXPECT_EQ(*found, QString::fromLatin1(code)) << text;
        } else {
            // The message dereferences `found`, which is fine here because the streamed part is
            // evaluated only when the expectation fails, that is, when a value is present.
            EXPECT_FALSE(found.has_value()) << text << " gave " << found->toStdString();
        }
    }
}

TEST(Pickup, ThePointsRefusalsUseTheirOwnTexts) {
    // The current language is state shared by the whole process, and `i18n::t` reads it for the
    // expected texts, so it is set before the first comparison.
    i18n::setCurrentLanguage("es");
    EXPECT_EQ(pickup::pointMessage("QUELVO_PUNTO_WRONG_CODE: el código no es el de este paquete"),
              i18n::t("pickup.error.WRONG_CODE"));
    // A detail in brackets and a space before the colon do not hide the code.
    EXPECT_EQ(pickup::pointMessage("QUELVO_PUNTO_OPEN_REGISTER(caja 2) : abre la caja"),
              i18n::t("pickup.error.OPEN_REGISTER"));
    // No value comes back for an unknown code, a lower-case code, a missing colon or a prefix that
    // is not at the very start.
    EXPECT_FALSE(pickup::pointMessage("QUELVO_PUNTO_SOMETHING_NEW: texto"));
    EXPECT_FALSE(pickup::pointMessage("QUELVO_PUNTO_wrong_code: texto"));
    EXPECT_FALSE(pickup::pointMessage("QUELVO_PUNTO_WRONG_CODE sin dos puntos"));
    EXPECT_FALSE(pickup::pointMessage("Error: QUELVO_PUNTO_WRONG_CODE: x"));

    const auto refused = [](const std::string& message) {
        return pickup::errorText(
            std::make_exception_ptr(ApiError(409, message, std::nullopt, nullptr)));
    };
    EXPECT_EQ(refused("QUELVO_PUNTO_CASH_PENDING: resuelve los cobros"),
              i18n::t("pickup.error.CASH_PENDING"));
    // With no text of its own, an unknown code falls back to the server's whole message, so the
    // cashier still sees something.
    EXPECT_EQ(refused("QUELVO_PUNTO_NEW_RULE: algo nuevo"),
              QString::fromUtf8("QUELVO_PUNTO_NEW_RULE: algo nuevo"));
    EXPECT_EQ(pickup::errorText(std::make_exception_ptr(NetworkError())), i18n::t("error.network"));

    EXPECT_EQ(pickup::warningText("El paquete había caducado"), "El paquete había caducado");
    i18n::setCurrentLanguage("fr");
    // The expected text names French outright, so it does not depend on the switch that
    // `warningText` has to follow.
    EXPECT_EQ(pickup::warningText("QUELVO_PUNTO_IN_PROGRESS: espera"),
              i18n::translate("fr", "pickup.error.IN_PROGRESS"));
    // Puts Spanish back so that later tests in the same process do not inherit French.
    i18n::setCurrentLanguage("es");
}

}  // namespace
