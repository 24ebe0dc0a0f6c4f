// Message lookup, its fallbacks and placeholders, and the consistency of the
// four message tables compiled into the program.
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "base/platform.h"
#include "i18n/i18n.h"
#include "i18n/languages.h"

namespace {

// Spanish comes first because it is the reference: the other languages fall back to it, and the
// table tests compare keys and placeholders with it.
const QStringList kLanguages{"es", "fr", "ar", "en"};

// The table as shipped: read from the compiled-in resource, parse errors reported.
QJsonObject shippedTable(const QString& lang, QString* error) {
    // The raw file is read without going through translate, so neither the Spanish fallback nor
    // the wording for the running system can hide what a table really holds. `error` is written
    // only on failure, so the caller starts with an empty text and may pass the same one to
    // several calls.
    QFile file(QStringLiteral(":/i18n/%1.json").arg(lang));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "resource missing";
        return {};
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) *error = parse.errorString();
    if (!document.isObject()) *error = "not an object";
    return document.object();
}

// A set, because a translation may name its placeholders in another order or repeat one, and only
// the names have to agree.
QSet<QString> placeholderSet(const QString& text) {
    const QStringList names = i18n::placeholders(text);
    return QSet<QString>(names.begin(), names.end());
}

// The chosen language outlives the test that sets it. Putting Spanish back in TearDown works even
// after a failed assertion, and the tests that start by expecting Spanish depend on it.
class CurrentLanguage : public ::testing::Test {
protected:
    void TearDown() override { i18n::setCurrentLanguage("es"); }
};

}  // namespace

TEST(Translate, FallsBackToSpanishThenToTheKey) {
    // English has no text for these two on purpose: they show in Spanish.
    EXPECT_EQ(i18n::translate("en", "tpe.intro"), i18n::translate("es", "tpe.intro"));
    // The comparison above would also hold if both calls returned the bare key; finding words of
    // the Spanish text rules that out. The next check shows that parameters are filled in a text
    // reached by the fallback too.
    EXPECT_TRUE(i18n::translate("en", "tpe.intro").contains(QString::fromUtf8("«modo caja»")));
    EXPECT_EQ(i18n::translate("en", "tpe.not_sent", {{"reason", "busy"}}),
              QString::fromUtf8("El importe no llegó al datáfono (busy). No se ha cobrado nada: "
                                "puedes teclearlo en el datáfono y cobrar con «Tarjeta»."));
    // Other English texts are English.
    EXPECT_EQ(i18n::translate("en", "error.network"), "No connection to Quelvo.");

    // A key that no table has comes back as it is, so a missing text shows on screen as its key
    // instead of as an empty label.
    for (const QString& lang : kLanguages) {
        EXPECT_EQ(i18n::translate(lang, "nothing.like.this"), "nothing.like.this")
            << lang.toStdString();
    }
    // Parameters given with an unknown key add nothing to it: the key still comes back bare.
    EXPECT_EQ(i18n::translate("es", "no_family_key", {{"n", 3}}), "no_family_key");
    // A language outside the four reads Spanish.
    EXPECT_EQ(i18n::translate("de", "ok"), "Aceptar");
    // An empty code counts as an unknown language and also reads Spanish.
    EXPECT_EQ(i18n::translate("", "logout"), "Salir de la cuenta");
}

TEST(Translate, FillsPlaceholdersInOnePass) {
    struct Case {
        const char* key;
        QVariantMap params;
        const char* expected;
    };
    // With a value of "{email}", replacing one name after another would fill that brace from the
    // second parameter; a single pass leaves it as typed. In treas.negative the text has its own
    // stop after the date: "25 ene" gives "25 ene. Adelanta", and "25 janv." must give "25 janv.
    // Adelanta" with one stop, not two.
    const Case cases[] = {
        {"lock.pin_for", {{"name", "Ana"}}, "PIN de Ana"},
        // A missing parameter disappears.
        {"lock.pin_for", {}, "PIN de "},
        // Braces inside a value are not read again, even when that name is given.
        {"lock.pin_for", {{"name", "{email}"}, {"email", "x@y.es"}}, "PIN de {email}"},
        {"lock.pin_for", {{"name", "{name}"}}, "PIN de {name}"},
        // Numbers become text.
        {"pin.wrong", {{"n", 2}}, "PIN incorrecto. Te quedan 2 intentos."},
        // Several names, one of them used twice.
        {"tpe.prepaid_mismatch",
         {{"amount", "12,50 €"}},
         "El datáfono ya cobró 12,50 € sin venta: la parte con tarjeta de este tique tiene que "
         "ser 12,50 €, o devuélvelo antes en el datáfono."},
        {"treas.overdue",
         {{"n", 3}, {"in", "10,00 €"}, {"out", "5,00 €"}},
         "Hay 3 cobros o pagos vencidos sin cerrar: 10,00 € por cobrar y 5,00 € por pagar. No "
         "entran en la previsión."},
        // A value ending with an abbreviation's stop ends the sentence too: no
        // second stop; with no stop after it, the value stays whole.
        {"treas.negative", {{"date", "25 janv."}},
         "Ojo: el saldo baja de cero la semana del 25 janv. Adelanta cobros o retrasa pagos."},
        {"treas.negative", {{"date", "25 ene"}},
         "Ojo: el saldo baja de cero la semana del 25 ene. Adelanta cobros o retrasa pagos."},
        {"lock.pin_for", {{"name", "A. Ruiz."}}, "PIN de A. Ruiz."},
        // Unused parameters change nothing.
        {"ok", {{"n", 1}}, "Aceptar"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(i18n::translate("es", c.key, c.params), QString::fromUtf8(c.expected)) << c.key;
    }
}

// In Arabic a number and its sign read as one left-to-right run, whether the
// text writes the sign after the placeholder or the value brings it; without
// the isolate an Arabic line shows "% 10" and "€ 25,00". Other numbers, and
// every text of a left-to-right language, stay as they are.
TEST(Translate, InArabicANumberAndItsSignAreOneLeftToRightRun) {
    // Expected runs are built with the program's own function, so the test follows its choice of
    // marks and checks where the run begins and ends.
    const auto run = [](const char* figure) { return i18n::leftToRightRun(QString::fromUtf8(figure)); };
    struct Case {
        const char* key;
        QVariantMap params;
        QString run;  // the isolated number and sign the Arabic text holds
    };
    // The first rows pass a bare number, and the Arabic text supplies the sign: "10" must show as
    // the run "10 %". The last rows pass the sign within the value, as in "25 %" or "-4,50 DA",
    // and a leading minus belongs inside the run as well.
    const Case cases[] = {
        {"cus.discount", {{"n", "10"}}, run("10 %")},
        {"discount.authorize", {{"percent", "12,5"}}, run("12,5 %")},
        {"pur.withholding", {{"pct", "15"}}, run("15 %")},
        {"pay.needs_authorization", {{"max", "20"}}, run("20 %")},
        // A value already isolated keeps its run, inside the one with the sign.
        {"pay.needs_authorization", {{"max", i18n::leftToRightRun("20")}},
         i18n::leftToRightRun(i18n::leftToRightRun("20") + " %")},
        {"rep.margin_note", {{"pct", "25 %"}}, run("25 %")},
        {"rep.margin_note", {{"pct", "-3,5 %"}}, run("-3,5 %")},
        {"rep.excl_tax", {{"amount", QString::fromUtf8("1234,50 €")}}, run("1234,50 €")},
        {"rep.returns", {{"n", 3}, {"amount", "-4,50 DA"}}, run("-4,50 DA")},
    };
    for (const Case& c : cases) {
        const QString arabic = i18n::translate("ar", c.key, c.params);
        // The three counts are added because a case uses one kind of sign: "-4,50 DA" gives 0 + 0
        // + 1. A total of 2 would mean that the sign was copied into the run and also left in the
        // text after it.
        EXPECT_TRUE(arabic.contains(c.run)) << c.key << " " << arabic.toStdString();
        // The sign is said once, inside the run.
        EXPECT_EQ(arabic.count(u'%') + arabic.count(QString::fromUtf8("€")) + arabic.count("DA"), 1)
            << c.key << " " << arabic.toStdString();
        // U+2066 opens a left-to-right isolate. The other languages must show just those that came
        // in with the values: one for the case whose "20" is already isolated, and none for the
        // rest. Any more would mean that the Arabic rule had leaked into them.
        qsizetype given = 0;  // isolates the values bring themselves
        for (const QVariant& value : c.params) given += value.toString().count(QChar(0x2066));
        for (const char* lang : {"es", "fr", "en"}) {
            EXPECT_EQ(i18n::translate(lang, c.key, c.params).count(QChar(0x2066)), given) << lang << " " << c.key;
        }
    }
    EXPECT_EQ(i18n::translate("es", "cus.discount", {{"n", "10"}}), "Descuento 10 %");

    // A number without a sign, or words with digits, are left alone.
    EXPECT_EQ(i18n::translate("ar", "rep.units", {{"n", "3"}}), QString::fromUtf8("3 وحدة"));
    // The same text holds a count and an amount: "-4,50 DA" gets its run, as checked above, while
    // the plain 3 beside it must get none.
    EXPECT_FALSE(i18n::translate("ar", "rep.returns", {{"n", 3}, {"amount", "-4,50 DA"}})
                     .contains(i18n::leftToRightRun("3")));
    // Neither name is a figure with its sign: "Ana 2" has a digit but no sign, and "10 % Moda"
    // starts like a percentage but goes on with a word.
    EXPECT_FALSE(i18n::translate("ar", "lock.pin_for", {{"name", "Ana 2"}}).contains(QChar(0x2066)));
    EXPECT_FALSE(i18n::translate("ar", "lock.pin_for", {{"name", "10 % Moda"}}).contains(QChar(0x2066)));
}

// Dates as each language writes them short. The Arabic one keeps Latin digits
// and no direction mark, so it reads the same alone, in a right-to-left cell
// and inside a left-to-right run; its evening hour has no Arabic letter.
TEST(ShortDates, EachLanguageInItsOrderWithLatinDigitsAndNoDirectionMarks) {
    struct Case {
        const char* lang;
        const char* date;         // 7 March 2026
        const char* morning;      // at 09:05 local time
        const char* evening;      // at 21:40 local time
    };
    // The expected texts differ in order, leading zeros, length of the year and clock. Spanish
    // writes 7/3/26 where English writes 3/7/26, and French alone pads day and month to two
    // digits.
    const Case cases[] = {
        {"es", "7/3/26", "7/3/26 9:05", "7/3/26 21:40"},
        {"fr", "07/03/2026", "07/03/2026 09:05", "07/03/2026 21:40"},
        {"en", "3/7/26", "3/7/26 9:05 AM", "3/7/26 9:40 PM"},
        {"ar", "7/3/2026", "7/3/2026 09:05", "7/3/2026 21:40"},
    };
    // Day and month are different and both below 10, so a swapped order or a changed leading zero
    // shows in the text. The hours do the same: 9:05 shows the padding, and 21:40 separates the
    // 24-hour clock from the 12-hour one.
    const QDate day(2026, 3, 7);
    // A QDateTime built from a date and a time is in local time, so the expected texts hold in
    // whatever time zone the test runs.
    const QDateTime morning(day, QTime(9, 5));
    const QDateTime evening(day, QTime(21, 40));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        EXPECT_EQ(i18n::shortDate(day, c.lang), QString::fromUtf8(c.date));
        EXPECT_EQ(i18n::shortDateTime(morning, c.lang), QString::fromUtf8(c.morning));
        EXPECT_EQ(i18n::shortDateTime(evening, c.lang), QString::fromUtf8(c.evening));
        // The same moment given in UTC is written in local time.
        EXPECT_EQ(i18n::shortDateTime(morning.toUTC(), c.lang), QString::fromUtf8(c.morning));
        // Nothing but ASCII: no Arabic-Indic digit, no U+200E, U+200F or U+061C.
        for (const QString& shown : {i18n::shortDate(day, c.lang), i18n::shortDateTime(evening, c.lang)}) {
            // The check also matters for English, where some locale data puts a narrow no-break
            // space before AM or PM that looks like a plain one.
            for (const QChar ch : shown) EXPECT_LT(ch.unicode(), 0x80) << "U+" << std::hex << static_cast<int>(ch.unicode());
        }
    }
    // Switching languages on one thread gives each its own format.
    EXPECT_EQ(i18n::shortDate(day, "fr") + i18n::shortDate(day, "en") + i18n::shortDate(day, "fr"),
              QStringLiteral("07/03/20263/7/2607/03/2026"));

    // A default QDate or QDateTime is invalid; it must give an empty text, so a missing date shows
    // as blank.
    EXPECT_EQ(i18n::shortDate(QDate(), "es"), QString());
    EXPECT_EQ(i18n::shortDateTime(QDateTime(), "ar"), QString());
}

// Windows is named only on Windows; elsewhere the same texts say "the system",
// as the host's own printing messages do there.
TEST(Translate, TextsNamingWindowsFollowTheRunningSystem) {
    const bool onWindows = platformName() == "windows";
    QString error;
    // The Spanish table as shipped is the measure: it says "Windows" wherever a text is about it,
    // whatever system the test runs on.
    const QJsonObject es = shippedTable("es", &error);
    ASSERT_TRUE(error.isEmpty());
    for (const QString& lang : kLanguages) {
        for (const QString& key : es.keys()) {
            // Elsewhere the right side is false for every key, so no language may show the word.
            // On Windows each language must name it in just the keys where Spanish does. The two
            // keys that English lacks pass as well, since they read the Spanish text on both
            // sides.
            EXPECT_EQ(i18n::translate(lang, key).contains("Windows"),
                      onWindows && es.value(key).toString().contains("Windows"))
                << lang.toStdString() << " " << key.toStdString();
        }
    }
    // These pin the replacement wording, which has to stay grammatical: the table's "la hora de
    // Windows" becomes "la hora del sistema", with the article joined to the preposition. On
    // Windows the texts keep the word, so the block does not apply.
    if (!onWindows) {
        EXPECT_EQ(i18n::translate("es", "settings.printer_system"), "Instalada en el sistema");
        EXPECT_EQ(i18n::translate("es", "error.series_date"),
                  QString::fromUtf8("La fecha del ordenador es anterior a la del último tique: "
                                    "revisa la fecha y la hora del sistema."));
    }
}

TEST(Placeholders, AreNamesOfLettersDigitsAndUnderscores) {
    // Names come in the order they first appear, each once, so the second {a} adds nothing. The
    // rest are not placeholders: a space before the name, no name, a hyphen, a letter outside
    // ASCII, and a brace that is not closed.
    EXPECT_EQ(i18n::placeholders("{a} {b_2} {a} { c} {} {d-e} {ñ} {x"), (QStringList{"a", "b_2"}));
}

TEST_F(CurrentLanguage, TUsesTheChosenLanguageAndUnknownCodesMeanSpanish) {
    // Spanish is expected before any language has been set here, so a test that changes the
    // language has to use this fixture.
    EXPECT_EQ(i18n::currentLanguage(), "es");
    i18n::setCurrentLanguage("fr");
    EXPECT_EQ(i18n::t("logout"), QString::fromUtf8("Se déconnecter du compte"));
    i18n::setCurrentLanguage("ar");
    EXPECT_EQ(i18n::t("ok"), QString::fromUtf8("موافق"));
    EXPECT_EQ(i18n::t("pin.wrong", {{"n", 4}}),
              QString::fromUtf8("رمز سري غير صحيح. تبقّت لك 4 محاولات."));
    i18n::setCurrentLanguage("en");
    // The fallback to Spanish works through t as well, while the current language remains English.
    EXPECT_EQ(i18n::t("tpe.intro"), i18n::translate("es", "tpe.intro"));
    // An unknown code is not ignored: English was chosen before it, and the current language
    // becomes Spanish. The stored code itself changes, so code that asks for it sees "es" and not
    // "pt".
    i18n::setCurrentLanguage("pt");
    EXPECT_EQ(i18n::currentLanguage(), "es");
    EXPECT_EQ(i18n::t("ok"), "Aceptar");
}

TEST(Languages, FourInButtonOrderEachInItsOwnLanguage) {
    const auto& list = i18n::languages();
    // An assertion, not an expectation, because the loop below reads four entries by index and
    // must not run past a shorter list.
    ASSERT_EQ(list.size(), 4);
    const char* codes[] = {"es", "fr", "ar", "en"};
    const char* labels[] = {"Español", "Français", "العربية", "English"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].code, codes[i]);
        EXPECT_EQ(list[i].label, QString::fromUtf8(labels[i]));
        // Index 2 is Arabic, the one right-to-left language of the four.
        EXPECT_EQ(list[i].direction, i == 2 ? Qt::RightToLeft : Qt::LeftToRight) << codes[i];
    }
    EXPECT_EQ(i18n::direction("ar"), Qt::RightToLeft);
    // An unknown code is laid out from left to right, which fits the Spanish text it would show.
    EXPECT_EQ(i18n::direction("xx"), Qt::LeftToRight);
}

TEST(MessageTables, AreValidJsonWithTheSameKeysAndPlaceholders) {
    // All four tables are loaded before any comparison, and the test stops if one cannot be read,
    // because each is then measured against Spanish.
    QHash<QString, QJsonObject> tables;
    for (const QString& lang : kLanguages) {
        QString error;
        tables[lang] = shippedTable(lang, &error);
        ASSERT_TRUE(error.isEmpty()) << lang.toStdString() << ": " << error.toStdString();
    }
    // The reference stays valid because every language was inserted above, so the lookups in the
    // loop below add nothing to the hash.
    const QJsonObject& es = tables["es"];
    // The comparisons between tables cannot see a key that was removed from all four, but this
    // count does. Whoever adds or removes a key has to change the number too.
    EXPECT_EQ(es.size(), 1005) << "the catalogue has 1005 keys";

    // A key is a lower-case group, a dot and a name, with at most one more part, as in "pin.wrong"
    // or "orders.error.QUELVO_ENVIOS_DATOS"; five short words stand without a group. Capitals are
    // accepted only after the first dot, where the codes go.
    const QRegularExpression keyShape(
        "^([a-z_]+\\.[A-Za-z0-9_]+(\\.[A-Za-z0-9_]+)?|ok|wait|online|offline|logout)$");
    // A name misspelt the same way in every table would still agree between languages, so each
    // name must also be in this list. A text with a new placeholder needs its name added here.
    const QSet<QString> allowedNames{
        "amount", "created", "date",      "detail", "diff",    "email",  "existing", "in",
        "list",   "max",     "month",     "n",      "name",    "number", "order",    "out",
        "path",   "pct",    "percent", "purchases", "q",      "reason",  "ref",    "register", "sales",
        "time",   "title",   "v",         "value",  "version", "weeks",
        "address", "file",   "folder"};
    // Every '{' must open a well-formed placeholder: catches "{ n}" or "{n" typos.
    const QRegularExpression strayBrace("\\{(?![A-Za-z0-9_]+\\})");

    for (const QString& lang : kLanguages) {
        const QJsonObject& table = tables[lang];
        const QStringList esKeys = es.keys();
        QSet<QString> expected(esKeys.begin(), esKeys.end());
        // These two keys are left out of the English table so that the Spanish text shows. Taking
        // them from the expected set makes their absence correct, and it also makes the test fail
        // if someone adds them to the English table.
        if (lang == "en") {
            expected.remove("tpe.intro");
            expected.remove("tpe.not_sent");
        }
        const QStringList keys = table.keys();
        const QSet<QString> actual(keys.begin(), keys.end());
        // The difference is taken both ways, so the failure message lists the extra keys and the
        // lacking ones separately.
        EXPECT_EQ(actual - expected, QSet<QString>()) << lang.toStdString() << " has extra keys";
        EXPECT_EQ(expected - actual, QSet<QString>()) << lang.toStdString() << " lacks keys";

        for (auto it = table.begin(); it != table.end(); ++it) {
            const std::string where = lang.toStdString() + " " + it.key().toStdString();
            // This stops the test at a number, object or null, because toString would turn it into
            // an empty text and the checks below would report something misleading.
            ASSERT_TRUE(it.value().isString()) << where;
            const QString text = it.value().toString();
            EXPECT_FALSE(text.trimmed().isEmpty()) << where;
            EXPECT_TRUE(keyShape.match(it.key()).hasMatch()) << where;
            EXPECT_FALSE(strayBrace.match(text).hasMatch()) << where << ": " << text.toStdString();
            const QSet<QString> names = placeholderSet(text);
            // A translation that drops {n} would hide the figure, and one that invents a name
            // would show a gap, since a placeholder without a parameter disappears. For Spanish
            // itself this comparison holds trivially, and the list of allowed names does the work.
            EXPECT_EQ(names, placeholderSet(es.value(it.key()).toString())) << where;
            EXPECT_TRUE((names - allowedNames).isEmpty()) << where;
        }
    }
}

TEST(MessageTables, ArabicTextsAreInArabicScript) {
    QString error;
    const QJsonObject ar = shippedTable("ar", &error);
    const QJsonObject es = shippedTable("es", &error);
    ASSERT_TRUE(error.isEmpty());
    // Names of products and brands stay as they are ("QuelvoGo", "PayPal");
    // every other text is written in Arabic script.
    const QRegularExpression arabic("[\\x{0600}-\\x{06FF}]");
    for (auto it = ar.begin(); it != ar.end(); ++it) {
        const QString text = it.value().toString();
        // A text equal to the Spanish one is taken for a name and skipped. For the others one
        // Arabic character is enough, so a sentence may still hold a brand or a Latin
        // abbreviation.
        if (text == es.value(it.key()).toString()) continue;
        EXPECT_TRUE(arabic.match(text).hasMatch())
            << it.key().toStdString() << ": " << text.toStdString();
    }
}

TEST(MessageTables, QuotedTextsAreExact) {
    struct Case {
        const char* lang;
        const char* key;
        const char* text;
    };
    // These are the texts as the tables store them, so placeholders such as {q} stay unfilled and
    // "Windows" stays in place on every system. Typographic quotes and the one-character ellipsis
    // count: "One moment…" with three dots would fail. Neighbouring literals are joined by the
    // compiler, so where a long text is broken in this list has no meaning.
    const Case cases[] = {
        {"es", "ok", "Aceptar"},
        {"es", "wait", "Un momento…"},
        {"es", "online", "Con conexión"},
        {"es", "offline", "Sin conexión"},
        {"es", "logout", "Salir de la cuenta"},
        {"es", "error.network", "No hay conexión con Quelvo."},
        {"es", "error.series_date",
         "La fecha del ordenador es anterior a la del último tique: revisa la fecha y la hora de "
         "Windows."},
        {"es", "error.revoked", "Este equipo está dado de baja."},
        {"es", "error.over_simplified_max",
         "Sin conexión no se puede hacer un tique de más de 3.000 €: haz factura completa con "
         "conexión."},
        {"es", "local_data.title", "No se pueden abrir los datos de la caja"},
        {"es", "local_data.text",
         "Los datos guardados en este ordenador están cifrados para este usuario de Windows y no "
         "se pueden leer: son de otro ordenador u otro usuario, o se han cambiado a mano. Entra en "
         "Windows con el usuario de siempre o escribe a soporte@quelvo.com antes de borrar nada: "
         "puede haber ventas sin enviar."},
        {"es", "cart.tracked_offline",
         "Los artículos con IMEI o número de serie se venden con conexión."},
        {"es", "login.no_fiscal",
         "Rellena primero los datos fiscales de la tienda en el panel (Facturación → Datos "
         "fiscales)."},
        {"es", "search.nothing", "No hay nada con «{q}»."},
        {"es", "top.waiting", "Por enviar: {n}"},
        {"es", "orders.error.QUELVO_PEDIDO_CANCELABLE",
         "El cliente compró con «Comprar ya» y puede cancelarlo gratis hasta las {value}. "
         "Prepáralo "
         "después de esa hora."},
        {"es", "orders.error.QUELVO_ENVIOS_DATOS",
         "La mensajería no aceptó los datos del envío. Revisa la dirección y el teléfono del "
         "cliente y el "
         "peso, y vuelve a intentarlo. Detalle: {detail}"},
        {"es", "home.good_night", "Buenas noches"},
        {"es", "inv.tab.credit_note", "Rectificativas"},
        {"es", "treas.estimates_note",
         "Ventas y compras habituales: la media de las últimas {weeks} semanas (ventas {sales}, "
         "compras "
         "{purchases})."},
        {"es", "acc.journal.OD", "Operaciones diversas"},
        {"es", "pur.to_pay_total", "A pagar"},
        {"es", "update.exe_descargando", "Descargando la versión {version}… {percent}"},
        {"en", "wait", "One moment…"},
        {"en", "local_data.title", "The till’s data can’t be opened"},
        {"en", "orders.auto_hint",
         "For the whole store: when you press “Ready”, Quelvo requests the carrier, label or "
         "courier by "
         "itself."},
        {"en", "home.good_night", "Good evening"},
        {"en", "tpe.busy", "the terminal is busy with another payment"},
    };
    QHash<QString, QJsonObject> tables;
    for (const QString& lang : kLanguages) {
        QString error;
        tables[lang] = shippedTable(lang, &error);
        ASSERT_TRUE(error.isEmpty()) << lang.toStdString();
    }
    for (const Case& c : cases) {
        // The raw table is read, with no fallback, so a key missing from English gives an empty
        // text and fails here instead of passing with the Spanish one.
        EXPECT_EQ(tables[c.lang].value(c.key).toString().toStdString(), std::string(c.text))
            << c.lang << " " << c.key;
    }
}

// Keys the program builds at run time from a prefix and a code must all exist.
TEST(MessageTables, EveryKeyBuiltFromACodeExists) {
    // `prefix` ends with its dot, so that prefix and code joined make the whole key:
    // "pending.status." and "queued" give "pending.status.queued".
    struct Family {
        const char* prefix;
        QStringList codes;
    };
    // Searching the sources for a full key does not find these, so a text that looks unused may
    // belong to a family here. The list stands on its own: a code added to the program is checked
    // only once it is added here as well. Codes go in exactly as they are joined, so those of
    // "orders.error." keep their QUELVO_ beginning, while those of "pickup.error." have none.
    const Family families[] = {
        {"pending.status.", {"queued", "pending", "applied", "error"}},
        {"cart.",
         {"no_price", "weighed", "serial_needed", "mixes_serial", "serial_repeated",
          "tracked_offline"}},
        {"pay.",
         {"cash", "card", "mixed", "transfer", "cheque", "other", "empty", "card_over_total",
          "invalid", "not_enough_cash"}},
        {"error.",
         {"tpe_attempt_resolved", "mode_changed", "charging", "tpe_attempt", "device_changed",
          "network", "uncertain", "not_ready", "over_simplified_max", "cash_needs_manager",
          "sale_failed", "series_date", "revoked", "cash_uncertain", "other_store", "pin_again",
          "pending_charge"}},
        {"orders.carrier.", {"transporte", "sendcloud", "mensajeria", "ninguno"}},
        {"orders.requested.", {"transporte", "sendcloud", "mensajeria"}},
        {"orders.error.",
         {"QUELVO_PEDIDO_SIN_ALMACEN",
          "QUELVO_PEDIDO_SIN_PESO",
          "QUELVO_PEDIDO_SIN_MENSAJERIA",
          "QUELVO_PEDIDO_MENSAJERIA_MANUAL",
          "QUELVO_PEDIDO_SIN_TRANSPORTISTA",
          "QUELVO_PEDIDOS_SOLO_ENCARGADO",
          "QUELVO_PEDIDO_SUPERMERCADO",
          "QUELVO_PEDIDO_OTRO_ALMACEN",
          "QUELVO_PEDIDO_CANCELABLE",
          "QUELVO_PEDIDO_COBRANDO",
          "QUELVO_PEDIDO_SEPA",
          "QUELVO_PEDIDO_TRANSFERENCIA",
          "QUELVO_PEDIDO_SIN_ENVIO",
          "QUELVO_ENVIOS_CUENTA",
          "QUELVO_ENVIOS_TEMPORAL",
          "QUELVO_ENVIOS_RECOGIDA_DUDA",
          "QUELVO_ENVIOS_DATOS",
          "QUELVO_MENSAJERIA_APAGADO",
          "QUELVO_MENSAJERIA_CUENTA_NO_ENCONTRADA",
          "QUELVO_MENSAJERIA_HOST_ECOTRACK",
          "QUELVO_MENSAJERIA_HOST",
          "QUELVO_MENSAJERIA_NOMBRE",
          "QUELVO_MENSAJERIA_WILAYA_SALIDA",
          "QUELVO_MENSAJERIA_FALTAN_CLAVES",
          "QUELVO_MENSAJERIA_SIN_CLAVES",
          "QUELVO_MENSAJERIA_SIN_CONEXION",
          "QUELVO_MENSAJERIA_RESPUESTA",
          "QUELVO_MENSAJERIA_SIN_RESPUESTA",
          "QUELVO_MENSAJERIA_CUENTA_APAGADA",
          "QUELVO_MENSAJERIA_PREPARA",
          "QUELVO_MENSAJERIA_SIN_WILAYA",
          "QUELVO_MENSAJERIA_TRACKING",
          "QUELVO_MENSAJERIA_ENVIO_NO_ENCONTRADO",
          "QUELVO_MENSAJERIA_NO_ANULABLE",
          "QUELVO_MENSAJERIA_SIN_ETIQUETA",
          "QUELVO_MENSAJERIA_ESTADO_API",
          "QUELVO_MENSAJERIA_OTRO_TRANSPORTE",
          "QUELVO_MENSAJERIA_PUNTO",
          "QUELVO_MENSAJERIA_ACTIVA",
          "QUELVO_MENSAJERIA_COD_PARCIAL",
          "QUELVO_TRANSPORTE_SIN_CARTERA",
          "QUELVO_TRANSPORTE_SIN_PAIS",
          "QUELVO_TRANSPORTE_PARADO",
          "QUELVO_TRANSPORTE_PENDIENTES",
          "QUELVO_TRANSPORTE_SIN_SALDO",
          "QUELVO_TRANSPORTE_CARTERA_BLOQUEADA",
          "QUELVO_TRANSPORTE_SIN_FACTURA",
          "QUELVO_TRANSPORTE_MUY_LEJOS",
          "QUELVO_TRANSPORTE_DIRECCION_RECOGIDA",
          "QUELVO_TRANSPORTE_DIRECCION_ENTREGA",
          "QUELVO_TRANSPORTE_MISMO_PAIS",
          "QUELVO_TRANSPORTE_DEMASIADOS_PRESUPUESTOS",
          "QUELVO_TRANSPORTE_BUSCADOR",
          "QUELVO_TRANSPORTE_CONDICIONES",
          "QUELVO_TRANSPORTE_ANULADO",
          "QUELVO_TRANSPORTE_NO_ANULABLE",
          "QUELVO_TRANSPORTE_BUSCANDO",
          "QUELVO_TRANSPORTE_ACEPTADO",
          "QUELVO_TRANSPORTE_COBRANDO",
          "QUELVO_TRANSPORTE_NO_ENCONTRADO",
          "QUELVO_TRANSPORTE_FALLO",
          "QUELVO_TRANSPORTE_PRECIO_CAMBIADO"}},
        {"pickup.status.",
         {"expected", "received", "expired", "delivered", "returned", "cancelled"}},
        {"pickup.error.",
         {"NO_POINT", "NOT_APPROVED", "PARCEL_NOT_FOUND", "NOT_EXPECTED", "NOT_PREPARED",
          "NOT_ALL_SHIPPED", "CODE_FORMAT", "WRONG_CODE", "RECEIVE_FIRST", "CANNOT_DELIVER",
          "SCAN_EMPTY", "ID_CHECK", "OPEN_REGISTER", "CASH_NOT_RECORDED", "CASH_PENDING",
          "IN_PROGRESS"}},
        {"nav.",
         {"inicio", "vender", "pedidos", "punto", "mensajes", "cartera", "facturas", "presupuestos",
          "productos", "clientes", "equipo", "compras", "tesoreria", "informes", "contabilidad"}},
        {"messages.system.", {"quelvo_requested", "quelvo_auto"}},
        {"inv.tab.", {"all", "invoice", "simplified", "credit_note", "quote"}},
        {"inv.kind.", {"invoice", "simplified", "credit_note", "quote"}},
        {"inv.period.", {"month", "year", "all"}},
        {"inv.status.", {"all", "draft", "issued"}},
        {"wallet.mv.",
         {"topup", "cash", "redeem", "refund", "adjust", "cancel", "expire", "order", "other"}},
        {"home.pay.",
         {"cash", "card", "transfer", "cheque", "voucher", "wallet", "credit", "other", "mixed"}},
        {"home.sale.", {"completed", "pending", "failed", "cancelled"}},
        {"pur.new.", {"invoice", "order", "delivery_note", "return"}},
        {"pur.tab.", {"invoice", "order", "delivery_note", "return", "suppliers"}},
        {"pur.kind.", {"invoice", "order", "delivery_note", "return"}},
        {"pur.cat.",
         {"goods", "rent", "utilities", "professional", "repairs", "transport", "insurance",
          "banking", "advertising", "taxes", "other"}},
        {"pur.pm.", {"transfer", "card", "cash", "cash_on_delivery", "other", "cheque"}},
        {"pur.stock.", {"partial", "full"}},
        {"acc.tab.", {"entries", "balance", "ledger", "accounts"}},
        {"acc.period.", {"month", "last_month", "quarter", "year", "last_year"}},
        {"acc.journal.", {"VT", "AC", "CA", "BQ", "OD"}},
        {"acc.source.",
         {"manual", "sale_invoice", "sale_collection", "purchase_invoice", "purchase_payment",
          "depreciation", "asset_disposal", "year_result", "year_close", "year_open", "reversal",
          "bank_line", "payroll", "other"}},
        {"acc.warn.",
         {"unbalanced", "rounding", "missing_years", "disposal_tax", "ai_proposed",
          "tva_cash_not_deductible", "other"}},
        {"acc.skip.", {"month_closed", "empty", "currency", "collection_undone", "other"}},
    };
    for (const Family& family : families) {
        for (const QString& code : family.codes) {
            const QString key = QString::fromLatin1(family.prefix) + code;
            for (const QString& lang : kLanguages) {
                // Expectations are used instead of assertions, so one run names every missing key
                // in every language.
                EXPECT_TRUE(i18n::hasText(lang, key))
                    << lang.toStdString() << " " << key.toStdString();
                // translate returns the key itself when it finds no text, so this checks what the
                // user would see: words, and not something like "acc.skip.empty".
                EXPECT_NE(i18n::translate(lang, key), key)
                    << lang.toStdString() << " " << key.toStdString();
            }
        }
    }
}
