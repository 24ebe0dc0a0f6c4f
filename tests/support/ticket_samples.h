/*
 * Builds finished inputs for the ticket layout from fixed literals, so a call gives the same
 * ticket whenever it is made. A country's sale reads its store profile and tax rules from JSON,
 * makes its lines with a shared helper and hands them to selling::saleAmounts. The payments are
 * then taken from that result, so the amounts must be worked out first. The narrow sale is the
 * Spanish one with another width.
 */
#pragma once
// Sale tickets of a Spanish and an Algerian store, as the charge hands them to
// the ticket layout: the tests of the layout, of the printer simulator and of
// the preview on screen print the same ones.

#include <QDateTime>

#include "base/json.h"
#include "selling/money.h"
#include "selling/sale_ticket.h"

namespace test {

// Tax rate and discount are percentages: 21 means 21 %, not 0.21. The lines share one inventory
// id, so a test cannot tell them apart by it.
inline selling::SaleLine saleLine(const char* description, int quantity, double unitPrice,
                                  double taxRate, double discount = 0) {
    selling::SaleLine line;
    line.inventory_item_id = "item";
    line.description = description;
    line.quantity = quantity;
    line.unit_price = unitPrice;
    line.tax_rate = taxRate;
    line.discount_percent = discount;
    return line;
}

inline selling::SaleTicketInput spanishSale() {
    selling::SaleTicketInput in;
    in.profile = selling::ticketProfileFromJson(Json::parse(R"({
        "country": "ES", "legal_name": "Calzados Lúa S.L.", "trade_name": "Zapatería Lúa",
        "tax_id": "B12345678", "address_line": "Rúa do Vilar 12", "postal_code": "15705",
        "city": "Santiago de Compostela", "phone": "981 000 000", "extra": {"rc": "ignored outside DZ"},
        "footer": "Cambios en 15 días con tique"})"));
    in.rules = selling::ticketRulesFromJson(Json::parse(
        R"({"currency_code":"eur","time_zone":"Europe/Madrid","tax_name":"IVA","stamp_duty":false})"));
    in.number = "T1-2025-000042";
    in.sold_at = QDateTime::fromString(QStringLiteral("2025-12-13T07:46:00Z"), Qt::ISODate);
    // At their unit prices the lines come to 12.10 plus 3 × 1.99 less 10 %, which is 5.373, so
    // about 17.47; the 20.0 tendered covers that and leaves change.
    in.lines = {saleLine("Zapatilla deportiva running trail talla 42", 1, 12.10, 21),
                saleLine("Calcetines", 3, 1.99, 10, 10)};
    // The options repeat what the input says elsewhere and must change with it: no stamp duty, as
    // in the rules, and 20.0 tendered.
    in.amounts = selling::saleAmounts(in.lines, {selling::PaymentRequest{"cash", std::nullopt}},
                                      selling::AmountsOptions{false, 20.0});
    in.payments = in.amounts.payments;
    in.cash_tendered = 20.0;
    in.served_by = "Marta";
    in.offline = true;
    in.open_drawer = true;
    return in;
}

inline selling::SaleTicketInput algerianSale() {
    selling::SaleTicketInput in;
    in.profile = selling::ticketProfileFromJson(Json::parse(R"({
        "country": "DZ", "legal_name": "Librairie El Feth", "trade_name": "Librairie El Feth",
        "tax_id": "000016001234567", "address_line": "12 Rue Didouche Mourad", "postal_code": "16000",
        "city": "Alger", "phone": null, "extra": {"rc": "16/00-1234567B12"}, "footer": null})"));
    in.rules = selling::ticketRulesFromJson(Json::parse(
        R"({"currency_code":"dzd","time_zone":"Africa/Algiers","tax_name":"TVA","stamp_duty":true})"));
    in.number = "A-000007";
    in.sold_at = QDateTime::fromString(QStringLiteral("2025-12-13T07:46:00Z"), Qt::ISODate);
    // 350 + 2 × 25 = 400 before the stamp duty, which this store's rules switch on.
    in.lines = {saleLine("Cahier 96 pages", 1, 350.00, 19), saleLine("Stylo bleu", 2, 25.00, 19)};
    in.amounts = selling::saleAmounts(in.lines, {selling::PaymentRequest{"cash", std::nullopt}},
                                      selling::AmountsOptions{true, 500.0});
    in.payments = in.amounts.payments;
    in.cash_tendered = 500.0;
    return in;
}

// The Spanish sale on 58 mm paper.
inline selling::SaleTicketInput narrowSale() {
    selling::SaleTicketInput in = spanishSale();
    in.width = 32;
    return in;
}

}  // namespace test
