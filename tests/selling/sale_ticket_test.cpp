// The sale ticket: byte-exact tickets of a Spanish and an Algerian sale, and
// the layout rules that differ between sales (card only, serial numbers,
// missing line amounts, a trade name equal to the legal name).

#include <gtest/gtest.h>

#include "escpos/escpos_render.h"
#include "qt_print.h"
#include "selling/sale_ticket.h"
#include "selling/ticket.h"
#include "ticket_samples.h"

using namespace selling;
using test::algerianSale;
using test::saleLine;
using test::spanishSale;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in these literals
// just separate the commands and add no bytes to the expected job.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}
// One printed line as the builder writes it.
QByteArray row(const QString& text) {
    // The line feed is added after encoding. Each character becomes one byte, so a text of 48
    // characters fills 48 bytes before the feed, accents and the euro sign included.
    return encodeCp858(text) + "\n";
}
// Gaps are written as counts so that each expected pair adds up to the paper width: "Núm.
// T1-2025-000042" has 19 characters, and 19 + 29 = 48. After changing a text in an expected
// ticket, recount its gap.
QString sp(int n) {
    return QString(n, QLatin1Char(' '));
}

// These bytes are spelled out by hand instead of being taken from the builder; otherwise a wrong
// command in the builder would also change the expectation and go unnoticed.
const QByteArray kStart = hex("1b40 1b7413");
const QByteArray kDrawer = hex("1b700019fa");
const QByteArray kLeft = hex("1b6100"), kCenter = hex("1b6101");
const QByteArray kBoldOn = hex("1b4501"), kBoldOff = hex("1b4500");
const QByteArray kBigOn = hex("1d2111"), kBigOff = hex("1d2100");
// Feeds four lines and then cuts, as one constant because both full tickets end that way.
const QByteArray kEnd = hex("1b6404 1d564200");

// Gives the text as it would stand on paper of this many columns. Pass the width the ticket was
// built for, or the decoder breaks lines in other places. Bold and size are lost here; a test that
// needs them has to look at the decoded document itself.
QString printedText(const QByteArray& job, int columns) {
    return escpos::renderText(escpos::decode(job, columns));
}

}  // namespace

// Pins the order of the commands as well as the text: the drawer pulse comes before any printing,
// and big is switched off before bold. The amounts can be checked by hand: 3 × 1,99 less 10 % is
// 5,373, printed as 5,37; with 12,10 the total is 17,47, and 20,00 handed over leaves 2,53. The
// tax is contained in the prices: 12,10 / 1,21 gives a base of 10,00 and 2,10 of tax.
TEST(SaleTicket, SpanishSaleByteForByte) {
    const QByteArray expected =
        kStart + kDrawer + kCenter + kBoldOn + kBigOn + row(QStringLiteral("Zapatería Lúa")) +
        kBigOff + kBoldOff + row(QStringLiteral("Calzados Lúa S.L.")) +
        row(QStringLiteral("NIF: B12345678")) + row(QStringLiteral("Rúa do Vilar 12")) +
        row(QStringLiteral("15705 Santiago de Compostela")) + row(QStringLiteral("981 000 000")) +
        row(QString()) + kBoldOn + row(QStringLiteral("FACTURA SIMPLIFICADA")) + kBoldOff + kLeft +
        row(QStringLiteral("Núm. T1-2025-000042") + sp(29)) +
        row(QStringLiteral("Fecha:") + sp(25) + QStringLiteral("13/12/2025, 08:46")) +
        row(QStringLiteral("Le atendió:") + sp(32) + QStringLiteral("Marta")) +
        row(QString(48, QLatin1Char('-'))) +
        row(QStringLiteral("Zapatilla deportiva running trail talla 42")) +
        row(QStringLiteral("  1 x 12,10 €") + sp(28) + QStringLiteral("12,10 €")) +
        row(QStringLiteral("Calcetines")) +
        row(QStringLiteral("  3 x 1,99 € Dto. 10 %") + sp(20) + QStringLiteral("5,37 €")) +
        row(QString(48, QLatin1Char('-'))) + kBoldOn + kBigOn +
        row(QStringLiteral("TOTAL") + sp(36) + QStringLiteral("17,47 €")) + kBigOff + kBoldOff +
        row(QStringLiteral("IVA 21 %  Base 10,00 €") + sp(14) + QStringLiteral("Cuota 2,10 €")) +
        row(QStringLiteral("IVA 10 %  Base 4,88 €") + sp(15) + QStringLiteral("Cuota 0,49 €")) +
        row(QString(48, QLatin1Char('-'))) +
        row(QStringLiteral("Efectivo") + sp(33) + QStringLiteral("17,47 €")) +
        row(QStringLiteral("Entregado") + sp(32) + QStringLiteral("20,00 €")) +
        row(QStringLiteral("Cambio") + sp(36) + QStringLiteral("2,53 €")) + row(QString()) +
        kCenter + row(QStringLiteral("IVA incluido")) +
        row(QStringLiteral("Emitido sin conexión")) +
        row(QStringLiteral("Cambios en 15 días con tique")) +
        row(QStringLiteral("Gracias por su compra")) + kEnd;
    EXPECT_EQ(buildSaleTicket(spanishSale()), expected);
}

// The stamp duty is added after tax: 400,00 / 1,19 gives a base of 336,13 and 63,87 of tax, then
// 5,00 of duty makes 405,00. The payment and the change follow that second total, so 500,00
// received returns 95,00. This sale has no drawer pulse, no server and no offline note, and none
// of them leaves a blank line behind.
TEST(SaleTicket, AlgerianSaleInFrenchWithStampDuty) {
    const QByteArray expected =
        kStart + kCenter + kBoldOn + kBigOn + row(QStringLiteral("Librairie El Feth")) + kBigOff +
        kBoldOff + row(QStringLiteral("NIF: 000016001234567")) +
        row(QStringLiteral("12 Rue Didouche Mourad")) + row(QStringLiteral("16000 Alger")) +
        row(QStringLiteral("RC: 16/00-1234567B12")) + row(QString()) + kBoldOn +
        row(QStringLiteral("TICKET DE CAISSE")) + kBoldOff + kLeft +
        row(QStringLiteral("N° A-000007") + sp(37)) +
        row(QStringLiteral("Date:") + sp(26) + QStringLiteral("13/12/2025, 08:46")) +
        row(QString(48, QLatin1Char('-'))) + row(QStringLiteral("Cahier 96 pages")) +
        row(QStringLiteral("  1 x 350,00 DA") + sp(24) + QStringLiteral("350,00 DA")) +
        row(QStringLiteral("Stylo bleu")) +
        row(QStringLiteral("  2 x 25,00 DA") + sp(26) + QStringLiteral("50,00 DA")) +
        row(QString(48, QLatin1Char('-'))) + kBoldOn + kBigOn +
        row(QStringLiteral("TOTAL") + sp(34) + QStringLiteral("400,00 DA")) + kBigOff + kBoldOff +
        row(QStringLiteral("TVA 19 %  HT 336,13 DA") + sp(14) + QStringLiteral("TVA 63,87 DA")) +
        row(QStringLiteral("Droit de timbre") + sp(26) + QStringLiteral("5,00 DA")) + kBoldOn +
        row(QStringLiteral("TOTAL + Droit de timbre") + sp(16) + QStringLiteral("405,00 DA")) +
        kBoldOff + row(QString(48, QLatin1Char('-'))) +
        row(QStringLiteral("Espèces") + sp(32) + QStringLiteral("405,00 DA")) +
        row(QStringLiteral("Reçu") + sp(35) + QStringLiteral("500,00 DA")) +
        row(QStringLiteral("Rendu") + sp(35) + QStringLiteral("95,00 DA")) + row(QString()) +
        kCenter + row(QStringLiteral("TVA incluse")) +
        row(QStringLiteral("Merci de votre visite")) + kEnd;
    EXPECT_EQ(buildSaleTicket(algerianSale()), expected);
}

// Starts from the cash sale and takes away one optional part after another, so each missing line
// can be traced to one changed field.
TEST(SaleTicket, CardSaleOnNarrowPaperHasNoCashLines) {
    SaleTicketInput in = spanishSale();
    in.width = kNarrowColumns;
    in.open_drawer = false;
    in.served_by.reset();
    in.offline = false;
    // Needed for the absence check below: the footer line "Cambios en 15 días con tique" contains
    // "Cambio" and would be taken for the change line.
    in.profile.footer.clear();
    // The card request names no amount and so takes the whole total of 17,47. The amounts must be
    // worked out before the payments are copied from them, because the ticket prints its own
    // payment list and would otherwise still show the cash.
    in.amounts = saleAmounts(in.lines, {PaymentRequest{"card", std::nullopt}}, AmountsOptions{});
    in.payments = in.amounts.payments;
    in.cash_tendered.reset();

    // Decoded at the same 32 columns, so double-size text breaks as on paper. TOTAL, 20 spaces and
    // the amount make 32 characters, but only 16 double-width ones fit on a row: the first row
    // takes TOTAL and 11 spaces, the second the other 9 spaces and the amount.
    const escpos::Document printed = escpos::decode(buildSaleTicket(in), kNarrowColumns);
    EXPECT_EQ(printed.drawerPulses(), 0);
    EXPECT_EQ(printed.cuts(), 1);
    const QString text = escpos::renderText(printed);
    EXPECT_TRUE(text.contains(QStringLiteral("\nTarjeta") + sp(18) + QStringLiteral("17,47 €\n")))
        << text.toStdString();
    // These are bare substrings searched in the whole ticket, so a longer word containing one of
    // them also fails the test.
    for (const char* absent :
         {"Entregado", "Cambio", "Efectivo", "Le atendió", "Emitido sin conexión"}) {
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    }
    // The long description wraps at 32 columns.
    EXPECT_TRUE(text.contains(QStringLiteral("\nZapatilla deportiva running\ntrail talla 42\n")))
        << text.toStdString();
    // Double-size TOTAL at the normal width: the label, then the amount on the next printed line.
    EXPECT_TRUE(text.contains(QStringLiteral("\nTOTAL\n") + sp(9) + QStringLiteral("17,47 €\n")))
        << text.toStdString();
    EXPECT_TRUE(printed.warnings.isEmpty())
        << printed.warnings.join(QLatin1Char('\n')).toStdString();
}

// The two serial numbers sit in separate picks, yet they are expected joined on one line beneath
// the item's price.
TEST(SaleTicket, LinesShowSerialsAndFallBackToTheirOwnAmount) {
    SaleTicketInput in = spanishSale();
    in.open_drawer = false;
    SaleLine phone = saleLine("Teléfono móvil", 1, 199.00, 21);
    phone.picks = {Pick{"loc-1", 1, {"356938035643809"}}, Pick{"loc-2", 1, {"356938035643817"}}};
    in.lines = {phone, saleLine("Funda", 2, 9.95, 21, 12.5)};
    in.amounts = saleAmounts(in.lines, {PaymentRequest{"card", std::nullopt}}, AmountsOptions{});
    in.amounts.totals.line_amounts.clear();  // an amounts record without line amounts
    // Clearing the line amounts left the total in place: 199,00 + 17,41 = 216,41, so the second
    // payment is 116,41.
    in.payments = {Payment{"card", 100.0}, Payment{"bizum", in.amounts.totals.total - 100.0}};
    in.cash_tendered.reset();

    const QString text = printedText(buildSaleTicket(in), kWideColumns);
    EXPECT_TRUE(text.contains(QStringLiteral("\n  1 x 199,00 €") + sp(26) +
                              QStringLiteral("199,00 €\n"
                                             "  IMEI/SN: 356938035643809, 356938035643817\n")))
        << text.toStdString();
    // 2 × 9,95 less 12,5 % = 17,4125 → 17,41, computed from the line itself.
    EXPECT_TRUE(text.contains(QStringLiteral("\n  2 x 9,95 € Dto. 12,5 %") + sp(17) +
                              QStringLiteral("17,41 €\n")))
        << text.toStdString();
    // A method without a label prints as it is.
    EXPECT_TRUE(text.contains(QStringLiteral("\nbizum") + sp(35) + QStringLiteral("116,41 €\n")))
        << text.toStdString();
}

// The same input is edited step by step, so each check also depends on the changes made before it.
TEST(SaleTicket, TradeNameDifferentFromLegalNameAddsTheLegalName) {
    SaleTicketInput in = algerianSale();
    const QString once = printedText(buildSaleTicket(in), kWideColumns);
    EXPECT_EQ(once.count(QStringLiteral("Librairie El Feth")), 1);

    in.profile.legal_name = "SARL El Feth Diffusion";
    const QString both = printedText(buildSaleTicket(in), kWideColumns);
    EXPECT_EQ(both.count(QStringLiteral("Librairie El Feth")), 1);
    EXPECT_EQ(both.count(QStringLiteral("SARL El Feth Diffusion")), 1);

    in.profile.trade_name.clear();  // no trade name: the legal name is the heading
    // The document is kept here instead of its text, because bold and double width can be read
    // only from the glyphs.
    const escpos::Document heading = escpos::decode(buildSaleTicket(in), kWideColumns);
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(heading.rows.empty());
    EXPECT_EQ(heading.rows.front().text(), QStringLiteral("SARL El Feth Diffusion"));
    EXPECT_EQ(heading.rows.front().glyphs.front().widthScale, 2);
    EXPECT_TRUE(heading.rows.front().glyphs.front().bold);

    in.profile.country = "ES";  // the register number is printed in Algeria only
    EXPECT_FALSE(printedText(buildSaleTicket(in), kWideColumns).contains(QStringLiteral("RC:")));
}
