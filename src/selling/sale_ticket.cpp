/*
 * Lays out a sale ticket from top to bottom through one TicketBuilder: shop header, number and
 * date, lines, total, taxes, stamp, payments and closing texts. The two FromJson functions turn
 * the server's JSON into the plain structs that the input carries. Labels come from ticketLabel()
 * in the language of the store's country, amounts from formatMoney() in the currency of the rules.
 * Bold and double size stay on in the printer until changed, so they are switched off again after
 * use.
 */
#include "selling/sale_ticket.h"

#include "base/json_fields.h"
#include "selling/ticket.h"

namespace selling {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The label of a payment method; other methods print as they are.
QString methodLabel(const QString& lang, const std::string& method) {
    // The method names double as label keys. The list is needed because ticketLabel() gives an
    // empty text for a key it doesn't know, which would leave the payment without a name.
    for (const char* known : {"cash", "card", "transfer", "cheque", "other"}) {
        if (method == known) return ticketLabel(lang, QLatin1String(known));
    }
    return QString::fromStdString(method);
}

// The profile's texts: a member of another kind prints as nothing.
std::string textField(const Json& object, const char* name) {
    return json_fields::strict::textAt(object, name).value_or(std::string());
}

}  // namespace

TicketProfile ticketProfileFromJson(const Json& profile) {
    TicketProfile p;
    p.trade_name = textField(profile, "trade_name");
    p.legal_name = textField(profile, "legal_name");
    p.tax_id = textField(profile, "tax_id");
    p.address_line = textField(profile, "address_line");
    p.postal_code = textField(profile, "postal_code");
    p.city = textField(profile, "city");
    p.country = textField(profile, "country");
    p.phone = textField(profile, "phone");
    p.footer = textField(profile, "footer");
    // The key is checked first because at() throws when it is missing.
    if (profile.is_object() && profile.contains("extra"))
        p.rc = textField(profile.at("extra"), "rc");
    return p;
}

TicketRules ticketRulesFromJson(const Json& rules) {
    // The braces fill the fields in declaration order. All three are strings, so reordering them
    // in the struct would swap the values without a compile error.
    return TicketRules{textField(rules, "currency_code"), textField(rules, "time_zone"),
                       textField(rules, "tax_name")};
}

QByteArray buildSaleTicket(const SaleTicketInput& in) {
    const QString lang = ticketLanguage(q(in.profile.country));
    const auto L = [&lang](const char* key) { return ticketLabel(lang, QLatin1String(key)); };
    const std::string& currency = in.rules.currency_code;
    const auto money = [&currency](double amount) { return formatMoney(amount, currency); };
    const TicketProfile& profile = in.profile;

    // Without this fallback the builder would raise a width of 0 or less to a single column.
    TicketBuilder b(in.width > 0 ? in.width : kWideColumns);
    // The pulse goes first so the drawer opens while the ticket prints.
    if (in.open_drawer) b.drawer();

    b.align(TicketBuilder::Align::Center).bold(true).big(true);
    b.wrap(q(profile.trade_name.empty() ? profile.legal_name : profile.trade_name));
    b.big(false).bold(false);
    // The legal name follows only when it adds something: with no trade name it is already the
    // heading, and an identical one would print twice.
    if (!profile.trade_name.empty() && profile.trade_name != profile.legal_name)
        b.wrap(q(profile.legal_name));
    b.line(L("taxid") + QStringLiteral(": ") + q(profile.tax_id));
    b.wrap(q(profile.address_line));
    b.wrap(q(profile.postal_code) + QLatin1Char(' ') + q(profile.city));
    if (profile.country == "DZ" && !profile.rc.empty())
        b.line(QStringLiteral("RC: ") + q(profile.rc));
    if (!profile.phone.empty()) b.line(q(profile.phone));
    b.line().bold(true).line(L("title")).bold(false);

    b.align(TicketBuilder::Align::Left);
    // With an empty right side, pair() cuts a long number at one character less than the width
    // instead of wrapping it.
    b.pair(L("number") + QLatin1Char(' ') + q(in.number), QString());
    b.pair(L("date") + QLatin1Char(':'), formatTicketDate(in.sold_at, q(in.rules.time_zone)));
    if (in.served_by) b.pair(L("served") + QLatin1Char(':'), q(*in.served_by));
    b.rule();

    const auto& lineAmounts = in.amounts.totals.line_amounts;
    for (std::size_t i = 0; i < in.lines.size(); ++i) {
        const SaleLine& line = in.lines[i];
        b.wrap(q(line.description));
        QString detail = QStringLiteral("  %1 x %2").arg(line.quantity).arg(money(line.unit_price));
        if (line.discount_percent != 0)
            detail += QLatin1Char(' ') + L("discount") + QLatin1Char(' ') +
                      formatPercent(line.discount_percent);
        // Amounts are matched to lines by index; a line past the end of the list gets its amount
        // from lineCents() instead.
        const double amount = i < lineAmounts.size() ? lineAmounts[i] : fromCents(lineCents(line));
        b.pair(detail, money(amount));
        QStringList serials;
        for (const Pick& pick : line.picks) {
            for (const std::string& serial : pick.serial_numbers) serials.append(q(serial));
        }
        if (!serials.isEmpty())
            b.line(QStringLiteral("  IMEI/SN: ") + serials.join(QStringLiteral(", ")));
    }

    // At double size the pair still has the normal width: the printer puts the
    // label on one line and the amount, right-aligned, on the next.
    b.rule()
        .bold(true)
        .big(true)
        .pair(L("total"), money(in.amounts.totals.total))
        .big(false)
        .bold(false);
    for (const TaxEntry& entry : in.amounts.totals.tax_breakdown) {
        b.pair(q(in.rules.tax_name) + QLatin1Char(' ') + formatPercent(entry.rate) +
                   QStringLiteral("  ") + L("base") + QLatin1Char(' ') + money(entry.base),
               L("tax") + QLatin1Char(' ') + money(entry.tax));
    }
    // Held in cents because the test here and the sum with a payment below work in whole cents,
    // not in doubles.
    const Cents stamp = toCents(in.amounts.stamp);
    if (stamp != 0) {
        b.pair(L("stamp"), money(in.amounts.stamp));
        b.bold(true)
            .pair(L("total") + QStringLiteral(" + ") + L("stamp"), money(in.amounts.amount_due))
            .bold(false);
    }
    b.rule();

    // The stamp is paid with the cash: it is shown inside the (first) cash payment.
    bool stampShown = false;
    for (const Payment& payment : in.payments) {
        Cents cents = toCents(payment.amount);
        // With a stamp of 1, payments of 60 by card and 40 in cash print as 60 and 41; a further
        // cash payment of 5 stays 5. Without a cash payment no row includes the stamp.
        if (payment.method == kCash && !stampShown) {
            cents += stamp;
            stampShown = true;
        }
        b.pair(methodLabel(lang, payment.method), money(fromCents(cents)));
    }
    if (in.cash_tendered) {
        b.pair(L("tendered"), money(*in.cash_tendered));
        b.pair(L("change"), money(in.amounts.change_due));
    }

    b.line().align(TicketBuilder::Align::Center).line(L("included"));
    if (in.offline) b.line(L("offline"));
    if (!profile.footer.empty()) b.wrap(q(profile.footer));
    b.line(L("thanks")).feed(4).cut();
    return b.build();
}

}  // namespace selling
