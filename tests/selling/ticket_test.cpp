// The ticket builder: code page 858 text, word wrap and pairs at both paper
// widths, the command bytes, and the fixed jobs (test ticket, drawer pulse).

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "escpos/escpos_render.h"
#include "qt_print.h"
#include "selling/ticket.h"

using selling::TicketBuilder;

namespace {

// Keep plain letters outside these literals: an "A" inside one would be read as a hex digit, not
// as the letter.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

}  // namespace

// Three outcomes are told apart: a character with its own byte, an accented letter reduced to its
// base letter, and "?" for the rest. The line feed passes through, while tab and carriage return
// become "?".
TEST(TicketEncoding, MapsCharactersForCodePage858) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // Two cases guard the order of the rules. "Å" could be reduced to "A" but has its own byte,
    // 8f, which must win. The ligature "ﬁ" becomes one "?" and is not spelled out as two letters,
    // which would make the text longer than the layout counted. The emoji takes two UTF-16 units
    // and still gives one "?".
    const Case cases[] = {
        {QStringLiteral("Caja 1 ~ {ok}"), QByteArray("Caja 1 ~ {ok}")},
        {QStringLiteral("12,30 €"), QByteArray("12,30 ") + hex("d5")},
        {QStringLiteral("¿Año?¡Sí!"),
         hex("a8") + "A" + hex("a4") + "o?" + hex("ad") + "S" + hex("a1") + "!"},
        {QStringLiteral("Ç Ñ ª º ° ·"), hex("80 20 a5 20 a6 20 a7 20 f8 20 fa")},
        {QStringLiteral("two\nlines"), QByteArray("two\nlines")},
        // Accented letters the code page lacks lose the accent.
        {QStringLiteral("São Paulo, Õ, ş, ę"), QByteArray("Sao Paulo, O, s, e")},
        // Letters and signs without a plain base letter print as "?", one per character.
        {QStringLiteral("Straße"), QByteArray("Stra?e")},
        {QStringLiteral("2×3"), QByteArray("2?3")},
        {QStringLiteral("ok 😀!"), QByteArray("ok ?!")},
        {QStringLiteral("a\tb\rc"), QByteArray("a?b?c")},
        {QStringLiteral("ﬁ Å"), hex("3f 20 8f")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selling::encodeCp858(c.text), c.bytes) << c.text.toStdString();
    }
}

TEST(TicketEncoding, EveryOwnGlyphReadsBackAsTheSameCharacter) {
    // The printer reads code page 858; each of the characters the ticket prints
    // with its own glyph must come back unchanged from the printer's table.
    const QString glyphs =
        QStringLiteral("ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£ØáíóúñÑªº¿¡«»ÁÂÀ€ÊËÈÍÎÏÌÓÔÒÚÛÙ°·");
    const std::u32string chars = glyphs.toStdU32String();
    // Counted in whole code points. An accent saved in the source as a separate combining mark
    // would raise the count and show up here, before the loop reports confusing mismatches.
    ASSERT_EQ(chars.size(), 61u);
    for (char32_t c : chars) {
        // The length 1 is required because a single char32_t has no terminator for fromUcs4 to
        // stop at.
        const QByteArray encoded = selling::encodeCp858(QString::fromUcs4(&c, 1));
        ASSERT_EQ(encoded.size(), 1);
        // Rejects the fallbacks, since "?" and the plain base letters all lie below 0x80. The cast
        // matters: where char is signed, bytes such as d5 would compare as negative numbers.
        EXPECT_GE(static_cast<unsigned char>(encoded[0]), 0x80);
        // The decoder's table is the second opinion: two swapped entries in the encoder would
        // still give one high byte each, but would read back as the wrong character.
        EXPECT_EQ(escpos::cp858ToUnicode(static_cast<unsigned char>(encoded[0])), c)
            << QString::fromUcs4(&c, 1).toStdString();
    }
}

// Runs of spaces, tabs and line feeds count as one space and vanish at both ends. Text with no
// words gives one empty line, not an empty list.
TEST(TicketLayout, WrapsWordsAtTheWidth) {
    struct Case {
        QString text;
        int width;
        QStringList lines;
    };
    // Long enough to need splitting at both paper widths: 32 + 32 + 6 characters on narrow paper,
    // 48 + 22 on wide.
    const QString long70 = QString(70, QLatin1Char('x'));
    const QString long40 = QString(40, QLatin1Char('y'));
    // The width is inclusive: "aaaa bbbb" has nine characters and stays whole at 9, but breaks at
    // 8. The 40-letter word does not fill the room left after "ab"; it starts a new line, and its
    // last 8 letters share a line with "cd". The emoji line holds five characters but nine UTF-16
    // units, so counting units would break it too early.
    const Case cases[] = {
        {QString(), 32, {QString()}},
        {QStringLiteral(" \t\n  "), 48, {QString()}},
        {QStringLiteral("  Camiseta   roja\t\n talla M "),
         48,
         {QStringLiteral("Camiseta roja talla M")}},
        {QStringLiteral("aaaa bbbb"), 9, {QStringLiteral("aaaa bbbb")}},
        {QStringLiteral("aaaa bbbb"), 8, {QStringLiteral("aaaa"), QStringLiteral("bbbb")}},
        // A description without spaces longer than the width: full pieces, then the rest.
        {long70, 32, {long70.left(32), long70.mid(32, 32), long70.mid(64)}},
        {long70, 48, {long70.left(48), long70.mid(48)}},
        // A long word starts a new line and its remainder takes the next word.
        {QStringLiteral("ab ") + long40 + QStringLiteral(" cd"),
         32,
         {QStringLiteral("ab"), long40.left(32), long40.mid(32) + QStringLiteral(" cd")}},
        // Widths are counted in characters, not in UTF-16 units.
        {QStringLiteral("😀😀😀 😀 ñ"), 5, {QStringLiteral("😀😀😀 😀"), QStringLiteral("ñ")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selling::wrapText(c.text, c.width), c.lines)
            << c.text.toStdString() << " @" << c.width;
    }
}

// The gap is the width less both texts, and at least one space. When they do not fit, the left
// text keeps width − right − 1 characters: 32 − 11 − 1 = 20 for the discount line, and 8 − 5 − 1 =
// 2 for "abcdef". The amount is never shortened, so a 40-digit one gives a line of 41 characters,
// longer than the paper.
TEST(TicketLayout, PairsFillTheWidthAndKeepTheAmountWhole) {
    struct Case {
        QString left, right;
        int width;
        QString line;
    };
    const Case cases[] = {
        {QStringLiteral("TOTAL"), QStringLiteral("17,10 €"), 48,
         QStringLiteral("TOTAL") + QString(36, QLatin1Char(' ')) + QStringLiteral("17,10 €")},
        {QStringLiteral("TOTAL"), QStringLiteral("17,10 €"), 32,
         QStringLiteral("TOTAL") + QString(20, QLatin1Char(' ')) + QStringLiteral("17,10 €")},
        // An empty right text pads the left text to the full width.
        {QStringLiteral("Núm. T-000123"), QString(), 32,
         QStringLiteral("Núm. T-000123") + QString(19, QLatin1Char(' '))},
        // A left text that leaves no room is cut so one space and the whole amount fit.
        {QStringLiteral("  100 x 1234,50 € Dto. 12,5 %"), QStringLiteral("108018,75 €"), 32,
         QStringLiteral("  100 x 1234,50 € Dt") + QStringLiteral(" 108018,75 €")},
        {QStringLiteral("abcdef"), QStringLiteral("12345"), 8, QStringLiteral("ab 12345")},
        // A right text wider than the line: no left text, still one space.
        {QStringLiteral("abc"), QString(40, QLatin1Char('9')), 32,
         QLatin1Char(' ') + QString(40, QLatin1Char('9'))},
        // The tax line of a 48-column Spanish ticket.
        {QStringLiteral("IVA 21 %  Base 10,00 €"), QStringLiteral("Cuota 2,10 €"), 48,
         QStringLiteral("IVA 21 %  Base 10,00 €") + QString(14, QLatin1Char(' ')) +
             QStringLiteral("Cuota 2,10 €")},
    };
    for (const auto& c : cases) {
        const QString line = selling::pairText(c.left, c.right, c.width);
        EXPECT_EQ(line, c.line) << c.left.toStdString() << " | " << c.right.toStdString();
    }
    // Checks the length apart from the hand-counted gap: 22 + 14 + 12 = 48. size() counts UTF-16
    // units, which equal columns here because no character in the line needs two.
    EXPECT_EQ(selling::pairText(QStringLiteral("IVA 21 %  Base 10,00 €"),
                                QStringLiteral("Cuota 2,10 €"), 48)
                  .size(),
              48);
}

// Also pins the defaults: feed() without a number feeds three lines, line() without text prints an
// empty one, and a bare build() returns the start bytes with no feed or cut added.
TEST(TicketBuilderBytes, CommandsAppendTheirEscPosBytes) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything. Each
        // call makes a fresh builder, and no bytes carry over from one case to the next.
        QByteArray (*build)();
        QByteArray tail;  // after the 1B 40 1B 74 13 start of every job
    };
    const Case cases[] = {
        {"nothing", [] { return TicketBuilder(48).build(); }, QByteArray()},
        {"align",
         [] {
             return TicketBuilder(48)
                 .align(TicketBuilder::Align::Left)
                 .align(TicketBuilder::Align::Center)
                 .align(TicketBuilder::Align::Right)
                 .build();
         },
         hex("1b6100 1b6101 1b6102")},
        {"bold and big",
         [] { return TicketBuilder(48).bold(true).bold(false).big(true).big(false).build(); },
         hex("1b4501 1b4500 1d2111 1d2100")},
        {"line",
         [] { return TicketBuilder(48).line(QStringLiteral("Fecha: 13/12/2025")).line().build(); },
         QByteArray("Fecha: 13/12/2025\n\n")},
        {"wrap",
         [] {
             // The first five words take 30 of the 32 columns; adding " corte" would make 36, so
             // the break falls there.
             return TicketBuilder(32)
                 .wrap(QStringLiteral("Pantalón vaquero azul talla 42 corte recto"))
                 .build();
         },
         QByteArray("Pantal") + hex("a2") + "n vaquero azul talla 42\ncorte recto\n"},
        {"pair",
         [] {
             // 6 + 20 + 6 = 32 columns. The euro sign is the single byte d5, so the printed line
             // has 32 bytes as well.
             return TicketBuilder(32)
                 .pair(QStringLiteral("Cambio"), QStringLiteral("0,50 €"))
                 .build();
         },
         QByteArray("Cambio") + QByteArray(20, ' ') + "0,50 " + hex("d5") + "\n"},
        {"rule 32", [] { return TicketBuilder(32).rule().build(); }, QByteArray(32, '-') + "\n"},
        {"rule 48", [] { return TicketBuilder(48).rule().build(); }, QByteArray(48, '-') + "\n"},
        {"feed", [] { return TicketBuilder(48).feed().feed(4).build(); }, hex("1b6403 1b6404")},
        {"cut", [] { return TicketBuilder(48).cut().build(); }, hex("1d564200")},
        {"drawer", [] { return TicketBuilder(48).drawer().build(); }, hex("1b700019fa")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.build(), hex("1b40 1b7413") + c.tail) << c.name;
    }
}

// The start bytes are needed even here, since they open every job. A feed or a cut must not
// follow, or opening the drawer would waste paper.
TEST(TicketJobs, DrawerPulseOpensTheDrawerAndPrintsNothing) {
    const QByteArray job = selling::buildDrawerPulse();
    EXPECT_EQ(job, hex("1b401b7413 1b700019fa"));
    const escpos::Document printed = escpos::decode(job);
    EXPECT_EQ(printed.drawerPulses(), 1);
    EXPECT_EQ(printed.cuts(), 0);
    EXPECT_EQ(printed.rows.size(), 1u);  // the pulse mark alone: no text row, no feed
    EXPECT_TRUE(printed.warnings.isEmpty())
        << printed.warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(TicketJobs, TestTicketChecksTheCodePage) {
    // Apart from the spaces and the line feed, all these bytes are 80 or above, so what they print
    // depends on the code page selected at the start of the job.
    const QByteArray check =
        hex("a0 82 a1 a2 a3 20 a4 20 a5 20 87 20 d5 20 a8 ad 20 85 8a 97") + "\n";
    const QByteArray spanish48 = hex("1b401b7413 1b6101 1b4501") + "QuelvoPOS\n" + hex("1b4500") +
                                 "Impresora lista\n" + check + QByteArray(48, '-') + "\n" +
                                 hex("1b6404 1d564200");
    // The call without arguments must equal wide paper in Spanish, so changing either default
    // breaks this line.
    EXPECT_EQ(selling::buildTestTicket(), spanish48);
    EXPECT_EQ(selling::buildTestTicket(48, QStringLiteral("es")), spanish48);

    // Compared with the Spanish ticket, just the second line and the length of the rule differ;
    // the check line is the same in both languages.
    const QByteArray french32 = hex("1b401b7413 1b6101 1b4501") + "QuelvoPOS\n" + hex("1b4500") +
                                "Imprimante pr" + hex("88") + "te\n" + check + QByteArray(32, '-') +
                                "\n" + hex("1b6404 1d564200");
    EXPECT_EQ(selling::buildTestTicket(32, QStringLiteral("fr")), french32);
}

// The language comes from the country code, not from the language spoken there: "FR" still gives
// Spanish, as the fallback.
TEST(TicketJobs, TicketLanguageFollowsTheStoresCountry) {
    EXPECT_EQ(selling::ticketLanguage(QStringLiteral("DZ")), QStringLiteral("fr"));
    EXPECT_EQ(selling::ticketLanguage(QStringLiteral("ES")), QStringLiteral("es"));
    EXPECT_EQ(selling::ticketLanguage(QStringLiteral("FR")), QStringLiteral("es"));
    EXPECT_EQ(selling::ticketLabel(QStringLiteral("fr"), QStringLiteral("stamp")),
              QStringLiteral("Droit de timbre"));
    EXPECT_EQ(selling::ticketLabel(QStringLiteral("es"), QStringLiteral("offline")),
              QStringLiteral("Emitido sin conexión"));
    // An unknown key gives an empty text rather than the key itself. Qt compares null and empty
    // strings as equal, so this does not tell the two apart.
    EXPECT_EQ(selling::ticketLabel(QStringLiteral("es"), QStringLiteral("nope")), QString());
}

// One moment can fall on different days: 22:30 UTC on 1 July is 00:30 on the 2nd in Madrid, two
// hours ahead in summer, but 23:30 on the 1st in Algiers, one hour ahead.
TEST(TicketDates, WrittenInTheStoresTimeZoneTheSpanishWay) {
    struct Case {
        const char* utc;
        const char* zone;
        const char* printed;
    };
    // The unknown zone prints the UTC time unchanged instead of failing or leaving the date empty.
    // Its date, 05/01, also shows that day and month keep their leading zeros.
    const Case cases[] = {
        {"2025-12-13T07:46:00Z", "Europe/Madrid", "13/12/2025, 08:46"},
        {"2025-07-01T22:30:00Z", "Europe/Madrid",
         "02/07/2025, 00:30"},  // summer time crosses midnight
        {"2025-07-01T22:30:00Z", "Africa/Algiers", "01/07/2025, 23:30"},  // no summer time
        {"2025-12-13T07:46:00Z", "Atlantic/Canary", "13/12/2025, 07:46"},
        {"2025-01-05T13:05:00Z", "Not/A_Zone", "05/01/2025, 13:05"},
    };
    for (const auto& c : cases) {
        // The trailing Z makes Qt read the moment as UTC. Without it the text would be taken as
        // local time, and the results would depend on the machine running the test.
        const QDateTime moment = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate);
        ASSERT_TRUE(moment.isValid());
        EXPECT_EQ(selling::formatTicketDate(moment, QString::fromLatin1(c.zone)),
                  QString::fromUtf8(c.printed))
            << c.zone;
    }
}
