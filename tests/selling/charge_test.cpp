// Charging a sale: the store's day, the device's ticket numbers, the checks
// before a charge, the pending charge record and the server sale readings.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "base/errors.h"
#include "selling/charge.h"

using namespace selling;

namespace {

// Same members as the device book's series; numbering works on any such record.
struct Series {
    std::string code;
    // This flag decides two things together: whether the year stands in the number and whether the
    // count starts again in a new year.
    bool reset_yearly = false;
    // The last number given out, not the next one; 0 means that no ticket has been issued yet.
    long long last_number = 0;
    std::optional<int> last_year;
    // May carry a time after the day, as some cases below do. Just the day part counts when dates
    // are compared.
    std::optional<std::string> last_issue_date;
};

// The texts end in Z, so the result is a moment in UTC and doesn't depend on the time zone of the
// machine running the tests.
QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

// The line is built by hand and not through addToCart. That way a tracked article can stand on an
// ordinary "i:" line without a serial unit, which addToCart would refuse with "serial_needed" but
// the offline checks below need.
CartLine cartLine(const std::string& id, double price, bool tracked = false) {
    CartLine line;
    line.key = "i:" + id;
    line.item = Json{{"inventory_item_id", id}, {"name", "Article " + id}, {"tracked", tracked}};
    line.unit_price = price;
    line.tax_rate = 21;
    return line;
}

}  // namespace

TEST(StoreDay, CalendarDayInTheStoresZone) {
    struct Case {
        const char* zone;
        const char* moment;
        const char* day;
    };
    // In winter Madrid is an hour ahead, so 23:30 UTC is already 00:30 on the next day, while
    // 22:59:59.999 is the last millisecond of the old one. Mexico City is six hours behind: 03:00
    // UTC on 1 January is still 21:00 on 31 December.
    const Case cases[] = {
        // New year arrives in Madrid an hour before it does in UTC.
        {"Europe/Madrid", "2025-12-31T23:30:00.000Z", "2026-01-01"},
        {"Europe/Madrid", "2025-12-31T22:59:59.999Z", "2025-12-31"},
        // Summer time: UTC+2.
        {"Europe/Madrid", "2025-07-14T22:00:00.000Z", "2025-07-15"},
        {"Africa/Algiers", "2025-03-01T23:00:00.000Z", "2025-03-02"},
        {"Africa/Algiers", "2025-03-01T22:59:00.000Z", "2025-03-01"},
        // A zone behind UTC goes the other way.
        {"America/Mexico_City", "2025-01-01T03:00:00.000Z", "2024-12-31"},
        // No usable zone: the UTC day.
        {"", "2025-12-31T23:30:00.000Z", "2025-12-31"},
        {"Nowhere/Atlantis", "2025-12-31T23:30:00.000Z", "2025-12-31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storeDay(c.zone, utc(c.moment)), c.day) << c.zone << " " << c.moment;
    }
}

TEST(TicketNumber, TextOfYearlyAndPlainSeries) {
    // The count is padded with zeros to five digits. A yearly series puts the year between code
    // and dash; a plain one leaves it out, although the caller passes it in both cases.
    EXPECT_EQ(ticketNumberText("T", true, 2025, 42), "T2025-00042");
    EXPECT_EQ(ticketNumberText("T", false, 2025, 42), "T-00042");
    // Nothing separates the code from the year, so a code that ends in a digit runs into it: CAJA2
    // and 2026 give CAJA22026.
    EXPECT_EQ(ticketNumberText("CAJA2", true, 2026, 1), "CAJA22026-00001");
    // More than five digits are written whole.
    EXPECT_EQ(ticketNumberText("T", false, 2025, 1234567), "T-1234567");
    // The largest number that still fits the five digits, next to the longer one above.
    EXPECT_EQ(ticketNumberText("T", true, 2025, 99999), "T2025-99999");
}

TEST(TicketNumber, NextNumberOfTheSeries) {
    struct Case {
        const char* name;
        Series series;
        const char* day;
        const char* number;
        long long n;
    };
    // A yearly series counts on only if its last year is the year of the new day: 41 in 2025 gives
    // 42 in 2025, but 812 in 2025 gives 1 in 2026. A last year that is not set doesn't match
    // either, so the series with last number 7 also starts at 1. A plain series ignores the year
    // and goes from 812 to 813.
    const Case cases[] = {
        {"first ticket ever",
         {"T", true, 0, std::nullopt, std::nullopt},
         "2025-05-02",
         "T2025-00001",
         1},
        {"same year goes on", {"T", true, 41, 2025, "2025-05-01"}, "2025-05-02", "T2025-00042", 42},
        {"same day goes on", {"T", true, 41, 2025, "2025-05-02"}, "2025-05-02", "T2025-00042", 42},
        {"new year restarts", {"T", true, 812, 2025, "2025-12-31"}, "2026-01-01", "T2026-00001", 1},
        {"plain series never restarts",
         {"T", false, 812, 2025, "2025-12-31"},
         "2026-01-01",
         "T-00813",
         813},
        {"server series without a year",
         {"T", true, 7, std::nullopt, std::nullopt},
         "2025-05-02",
         "T2025-00001",
         1},
        {"last day with a time part",
         {"T", false, 9, 2025, "2025-05-02T10:11:12Z"},
         "2025-05-02",
         "T-00010",
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The series passed in is const; the advanced one comes back beside the number. The two
        // belong together: if the caller kept the old series, the next call would give the same
        // number again.
        const auto next = nextTicketNumber(c.series, c.day);
        EXPECT_EQ(next.number, c.number);
        EXPECT_EQ(next.series.last_number, c.n);
        // The year is recorded for plain series too, taken from the first four characters of the
        // day.
        EXPECT_EQ(next.series.last_year, std::stoi(std::string(c.day).substr(0, 4)));
        // The new day replaces the old date whole, so a time part that was stored before is gone
        // after the next ticket.
        EXPECT_EQ(next.series.last_issue_date, c.day);
        EXPECT_EQ(next.series.code, c.series.code);
        EXPECT_EQ(next.series.reset_yearly, c.series.reset_yearly);
    }
}

TEST(TicketNumber, ClockBeforeTheLastTicketIsRefused) {
    const Series series{"T", true, 41, 2025, "2025-05-02T10:11:12Z"};
    // The exception is caught by hand because the test also reads the two days it carries. Without
    // the FAIL, a call that threw nothing would pass unnoticed. The last day is reported without
    // its time part.
    try {
        nextTicketNumber(series, "2025-05-01");
        FAIL() << "an earlier day was numbered";
    } catch (const SeriesDateError& error) {
        EXPECT_EQ(error.day(), "2025-05-01");
        EXPECT_EQ(error.lastDay(), "2025-05-02");
    }
    // Across a year too: going back from January to December.
    const Series january{"T", true, 3, 2026, "2026-01-02"};
    // The date check has to come before the yearly restart. 2025 differs from the stored 2026, so
    // the restart alone would hand out T2025-00001 again.
    EXPECT_THROW(nextTicketNumber(january, "2025-12-31"), SeriesDateError);
}

TEST(ChargeGuards, RefusalsInTheirOrder) {
    // The smallest input that passes every check. The flags that stand for trouble (charging, a
    // pending charge, an attempt) are left at their defaults, and the tests below copy this value
    // and spoil one part.
    ChargeGuardInput ready;
    ready.online = true;
    ready.onlineAtCheck = true;
    ready.sessionOpen = true;
    ready.fiscalExists = true;
    ready.planHasAmounts = true;
    EXPECT_EQ(chargeRefusal(ready), std::nullopt);

    // Everything wrong at once: each fix uncovers the next check.
    ChargeGuardInput in;
    // The session, fiscal and plan flags are not set here, which is why "not_ready" is what
    // remains once the other four problems are gone.
    in.charging = true;
    in.pendingExists = true;
    in.online = false;
    in.onlineAtCheck = true;
    in.attemptExists = true;
    EXPECT_EQ(chargeRefusal(in), "charging");
    in.charging = false;
    EXPECT_EQ(chargeRefusal(in), "uncertain");
    in.pendingExists = false;
    EXPECT_EQ(chargeRefusal(in), "mode_changed");
    // The conflict is solved by changing what the dialog saw, not the connection itself. The check
    // compares the two values; being offline is no reason for refusal here.
    in.onlineAtCheck = false;
    EXPECT_EQ(chargeRefusal(in), "tpe_attempt");
    in.attemptExists = false;
    EXPECT_EQ(chargeRefusal(in), "not_ready");

    // The dialog that did not look at the connection cannot see it change.
    ChargeGuardInput unchecked = ready;
    // An empty value means that the connection was not looked at, which is different from false:
    // with false, a till that is online would count as changed.
    unchecked.onlineAtCheck.reset();
    unchecked.online = false;
    EXPECT_EQ(chargeRefusal(unchecked), std::nullopt);

    // Any one missing piece makes the till not ready.
    for (int missing = 0; missing < 3; ++missing) {
        // Each round starts from a new copy, so exactly one piece is missing at a time.
        ChargeGuardInput partial = ready;
        if (missing == 0) partial.sessionOpen = false;
        if (missing == 1) partial.fiscalExists = false;
        if (missing == 2) partial.planHasAmounts = false;
        EXPECT_EQ(chargeRefusal(partial), "not_ready") << missing;
    }
}

TEST(ChargeGuards, OfflineLimitAndTrackedArticles) {
    // The lines come to 15, yet the calls below pass other amounts. The limit is compared with the
    // amount given and not with a sum taken from the lines.
    const Cart plain{cartLine("1", 10), cartLine("2", 5)};
    // The limit itself is allowed; one cent more is not.
    EXPECT_EQ(offlineRefusal(plain, 3000.00, 3000.0), std::nullopt);
    EXPECT_EQ(offlineRefusal(plain, 3000.01, 3000.0), "over_simplified_max");
    // Amounts that only differ beyond the cent are the same amount.
    EXPECT_EQ(offlineRefusal(plain, 0.1 + 0.2, 0.3), std::nullopt);
    // Without a limit there is nothing to compare, so even a very large amount passes.
    EXPECT_EQ(offlineRefusal(plain, 1e6, std::nullopt), std::nullopt);

    const Cart tracked{cartLine("1", 10), cartLine("2", 5, true)};
    EXPECT_EQ(offlineRefusal(tracked, 15, 3000.0), "tracked_offline");
    // Over the limit is said first: the ticket needs the connection either way.
    EXPECT_EQ(offlineRefusal(tracked, 3000.01, 3000.0), "over_simplified_max");
}

TEST(ChargeGuards, SellerNameOnTheTicket) {
    EXPECT_EQ(servedBy("Lucía", "shop@example.com"), "Lucía");
    EXPECT_EQ(servedBy(std::nullopt, "shop@example.com"), "shop@example.com");
    // An empty name counts as no name, so the second argument is used. If that is missing too, the
    // result is nullopt and not an empty text.
    EXPECT_EQ(servedBy("", "shop@example.com"), "shop@example.com");
    EXPECT_EQ(servedBy(std::nullopt, std::nullopt), std::nullopt);
}

TEST(OnlineSale, OnlyAnAnswerBelow500ProvesTheSaleFailed) {
    // Packs the error the way a catch block hands it on, as an exception_ptr that definitelyFailed
    // has to open to find the status.
    const auto api = [](int status) {
        return std::make_exception_ptr(ApiError(status, "m", std::nullopt, Json()));
    };
    EXPECT_TRUE(definitelyFailed(api(400)));
    EXPECT_TRUE(definitelyFailed(api(409)));
    EXPECT_TRUE(definitelyFailed(api(499)));
    // From 500 upwards the server may have recorded the sale before it failed, and after a network
    // error nobody knows either. Treating these as failed could lead to charging the same sale
    // twice.
    EXPECT_FALSE(definitelyFailed(api(500)));
    EXPECT_FALSE(definitelyFailed(api(503)));
    EXPECT_FALSE(definitelyFailed(std::make_exception_ptr(NetworkError())));
    EXPECT_FALSE(definitelyFailed(std::make_exception_ptr(std::runtime_error("x"))));
    // A null pointer holds no exception, and rethrowing one is undefined behaviour, so it has to
    // be told apart first. It proves no failure.
    EXPECT_FALSE(definitelyFailed(nullptr));
}

TEST(OnlineSale, ReadingServerSales) {
    const Json completed = Json::parse(R"({"id":"s-9","status":"completed","error":null,
        "invoice":{"number":"F2025-00077"},"amount_due":"12.50","change_due":7.5,
        "payments":[{"method":"card","amount":2},{"method":"cash","amount":10.5}]})");
    // The amount due arrives as a text and the change as a number; both are read as numbers. The
    // second argument is handed through to the last member of the result.
    const auto result = chargeResultFromSale(completed, true);
    EXPECT_EQ(result, (ChargeResult{"F2025-00077", false, 7.5, 12.5, "s-9", true}));
    EXPECT_TRUE(saleHasCash(completed));

    // Just the id and the status are of use here. A missing invoice gives an empty number, missing
    // amounts give 0, and the numeric id becomes a text.
    const Json bare =
        Json::parse(R"({"id":12,"status":"completed","payments":[{"method":"card"}]})");
    EXPECT_EQ(chargeResultFromSale(bare, false), (ChargeResult{"", false, 0, 0, "12", false}));
    EXPECT_FALSE(saleHasCash(bare));
    EXPECT_FALSE(saleHasCash(Json(nullptr)));

    // No sale at all is treated like a failed or cancelled one. A pending or completed sale
    // answers false, since it may still go through or already has.
    EXPECT_TRUE(needsCancel(Json(nullptr)));
    EXPECT_TRUE(needsCancel(Json{{"status", "failed"}}));
    EXPECT_TRUE(needsCancel(Json{{"status", "cancelled"}}));
    EXPECT_FALSE(needsCancel(Json{{"status", "pending"}}));
    EXPECT_FALSE(needsCancel(Json{{"status", "completed"}}));

    // The server's own text wins. A null or an empty one is replaced by the code "sale_failed", so
    // the caller has something to show.
    EXPECT_EQ(saleFailure(Json{{"status", "failed"}, {"error", "Sin stock"}}), "Sin stock");
    EXPECT_EQ(saleFailure(Json{{"status", "failed"}, {"error", nullptr}}), "sale_failed");
    EXPECT_EQ(saleFailure(Json{{"status", "cancelled"}, {"error", ""}}), "sale_failed");
}

namespace {

PendingCharge samplePending() {
    PendingCharge pending;
    pending.key = "6f1c0d2e-1111-4222-8333-444455556666";
    pending.session_id = "ses-1";
    pending.lines = {cartLine("1", 10), cartLine("2", 5)};
    // The order of these steps matters: the plan is worked out from the lines, and the request
    // from the session, the key, the lines and the plan. The total is 15, so 6 on the card leaves
    // 9 in cash, and 20 is tendered.
    pending.pay = paymentPlan(pending.lines, PayEntry{"mixed", 6.0, 20.0}, false);
    pending.request = onlineSaleRequest(pending.session_id, pending.key, pending.lines, pending.pay,
                                        std::nullopt);
    pending.served_by = "Lucía";
    // The card part of 6.00 in cents.
    pending.bank_cents = 600;
    pending.request_currency = "EUR";
    return pending;
}

}  // namespace

TEST(PendingCharge, StoredUnderItsNamesAndReadBack) {
    const PendingCharge pending = samplePending();
    const Json json = pending;
    std::vector<std::string> names;
    // The members are visited in the order in which they were written, so comparing the list of
    // names fixes the order as well as the names.
    for (const auto& [name, value] : json.items()) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"key", "session_id", "request", "lines", "pay", "served_by",
                                        "sent", "bank_cents", "request_currency"}));
    std::vector<std::string> requestNames;
    for (const auto& [name, value] : json["request"].items()) requestNames.push_back(name);
    EXPECT_EQ(requestNames,
              (std::vector<std::string>{"session_id", "idempotency_key", "lines", "payments",
                                        "cash_tendered", "discount_authorization"}));
    // The sample doesn't set this, so 1 is the default of a new record.
    EXPECT_EQ(json["sent"], 1);
    EXPECT_EQ(json["bank_cents"], 600);
    EXPECT_TRUE(json["request"]["discount_authorization"].is_null());
    // The card part of a mixed payment has an amount, the cash rest has none.
    EXPECT_EQ(json["request"]["payments"][0]["method"], "card");
    EXPECT_EQ(json["request"]["payments"][0]["amount"], 6.0);
    EXPECT_FALSE(json["request"]["payments"][1].contains("amount"));

    // The record goes through its stored text, as after a restart, and not just through a Json
    // value in memory.
    const auto back = pendingFromStored(json.dump());
    ASSERT_TRUE(back);
    EXPECT_EQ(Json(*back), json);
    EXPECT_EQ(back->lines.size(), 2u);
    EXPECT_EQ(back->lines[1].item["inventory_item_id"], "2");

    // Nothing stored, a stored null, broken text and an empty key all mean that there is no
    // pending charge. None of them throws, so a damaged entry doesn't stop the caller.
    EXPECT_EQ(pendingFromStored(std::nullopt), std::nullopt);
    EXPECT_EQ(pendingFromStored("null"), std::nullopt);
    EXPECT_EQ(pendingFromStored("{not json"), std::nullopt);
    EXPECT_EQ(pendingFromStored(R"({"key":""})"), std::nullopt);

    // Without card money the record says null, and nothing is given back later.
    Json noBank = json;
    noBank["bank_cents"] = nullptr;
    EXPECT_EQ(pendingFromStored(noBank.dump())->bank_cents, std::nullopt);
    // A negative amount is dropped like a null one, but the rest of the record is still read.
    noBank["bank_cents"] = -5;
    EXPECT_EQ(pendingFromStored(noBank.dump())->bank_cents, std::nullopt);
}

TEST(PendingCharge, RemovedOnlyWhileItIsStillTheSameCharge) {
    const PendingCharge pending = samplePending();
    const std::string stored = Json(pending).dump();

    // The answer is a list of writes for the caller to carry out. Without card money it is a
    // single one, the charge's storage key with no value, which clears the entry.
    const auto plain = pendingRemoval(stored, pending.key, std::nullopt);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->size(), 1u);
    EXPECT_EQ((*plain)[0].key, kPendingChargeKey);
    EXPECT_EQ((*plain)[0].value, std::nullopt);

    // Card money comes back in the same write that lets the charge go.
    const auto withPrepaid = pendingRemoval(
        stored, pending.key, restoredPrepaid(600, "EUR", "2025-05-02T10:00:00.000Z"));
    ASSERT_TRUE(withPrepaid);
    // The sizes are asserted before the elements are used, because an index past the end of a
    // vector is undefined behaviour.
    ASSERT_EQ(withPrepaid->size(), 2u);
    EXPECT_EQ((*withPrepaid)[1].key, terminal::kPrepaidKey);
    // The stored value is a JSON text, so it is parsed before the amount, currency and time can be
    // compared.
    const auto prepaid = terminal::cardRecordFromJson(Json::parse(*(*withPrepaid)[1].value));
    EXPECT_EQ(prepaid, (terminal::CardRecord{600, "EUR", "2025-05-02T10:00:00.000Z"}));

    // A newer charge, or none at all: a late resolution touches nothing.
    EXPECT_EQ(pendingRemoval(stored, "another-key", std::nullopt), std::nullopt);
    // The result is nullopt and not an empty list, so a caller can tell a charge that is no longer
    // there from one that was let go.
    EXPECT_EQ(pendingRemoval(std::nullopt, pending.key, std::nullopt), std::nullopt);
    EXPECT_EQ(pendingRemoval("null", pending.key, std::nullopt), std::nullopt);
}

TEST(OfflineSale, PayloadFieldsInOrder) {
    // A cash sale with stamp duty: the amount due is more than the total.
    const Cart cart{cartLine("1", 1000)};
    const PaymentPlan plan = paymentPlan(cart, PayEntry{"cash", std::nullopt, 2000.0}, true);
    ASSERT_TRUE(plan.amounts);
    const SaleAmounts amounts = *plan.amounts;
    // With a stamp of 0 the amount due would equal the total, and the check further down could not
    // tell whether the stamp was added.
    ASSERT_GT(amounts.stamp, 0);

    // The two arguments around "m-7" and before it are easy to swap: the first is the operator,
    // the second the person who allowed the discount. One is left empty and the other filled, so a
    // swap would show below.
    const OfflineSalePayload payload = offlineSalePayload("ses-1", "T2025-00042", "2025-05-02",
                                                          cart, plan, amounts, std::nullopt, "m-7");
    const Json json = payload;
    std::vector<std::string> names;
    for (const auto& [name, value] : json.items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"session_id", "number", "issue_date", "lines",
                                               "payments", "cash_tendered", "total", "amount_due",
                                               "operator_id", "discount_authorized_by"}));
    EXPECT_EQ(json["total"], amounts.totals.total);
    // The sum is made in whole cents and turned back at the end, so that adding two doubles can't
    // leave a tiny difference in this exact comparison.
    EXPECT_EQ(json["amount_due"],
              fromCents(toCents(amounts.totals.total) + toCents(amounts.stamp)));
    EXPECT_EQ(json["cash_tendered"], 2000.0);
    EXPECT_EQ(json["lines"][0]["inventory_item_id"], "1");
    EXPECT_TRUE(json["operator_id"].is_null());
    EXPECT_EQ(json["discount_authorized_by"], "m-7");
    EXPECT_EQ(Json(json.get<OfflineSalePayload>()), json);
}

TEST(Outcome, SoldAndNotSoldRecords) {
    // The type is not set, because a new Outcome counts as sold.
    Outcome sold;
    sold.result = ChargeResult{"F-00001", false, 0.5, 9.5, "s-1", true};
    const Json soldJson = sold;
    EXPECT_EQ(soldJson["type"], "sold");
    EXPECT_EQ(soldJson["result"]["sale_id"], "s-1");
    EXPECT_EQ(soldJson.get<Outcome>().result, sold.result);

    Outcome notSold;
    notSold.type = Outcome::Type::NotSold;
    // An outcome that was not sold carries the cart lines, where a sold one carries the result.
    // The lines come back whole, with their keys.
    notSold.lines = {cartLine("3", 4)};
    const Json notSoldJson = notSold;
    EXPECT_EQ(notSoldJson["type"], "not_sold");
    const auto back = notSoldJson.get<Outcome>();
    EXPECT_EQ(back.type, Outcome::Type::NotSold);
    ASSERT_EQ(back.lines.size(), 1u);
    EXPECT_EQ(back.lines[0].key, "i:3");
}
