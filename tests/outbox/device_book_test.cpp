// The device book's rules: series merge, book start, book check and the
// signs of a revoked device.
#include <gtest/gtest.h>

#include "outbox/device_book.h"

namespace {

// Checks how a device's local ticket counter is reconciled with the server's, how a book is
// started from a device record, and when that book may no longer be used. The series helper ties
// reset_yearly to the year, so a series without a year is also one that does not restart yearly.
// fromDevice carries the revoked status into the book, and check later refuses the book because of
// it. The last test covers the two other places where a revocation can show: a failed request and
// a device record.
TicketSeries series(const std::string& id, std::optional<int> year, long long number) {
    TicketSeries s;
    s.id = id;
    s.code = "T";
    s.reset_yearly = year.has_value();
    s.last_year = year;
    s.last_number = number;
    return s;
}

TEST(SeriesMerge, TheServerOnlyMovesTheCounterForward) {
    struct Case {
        const char* name;
        std::optional<TicketSeries> local, server;
        std::optional<TicketSeries> expected;
    };
    const auto l = series("a", 2026, 40);
    // With the same id the year is compared first and the number only decides within a year:
    // 2027/1 beats 2026/40, while 2025/900 loses to it. Going back would let ticket numbers be
    // issued twice. A different id skips the comparison, so series "b" replaces the local one even
    // with an earlier year and a lower number.
    const std::vector<Case> cases{
        {"no server series", l, std::nullopt, l},
        {"no local series", std::nullopt, series("a", 2026, 3), series("a", 2026, 3)},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"another series replaces", l, series("b", 2025, 1), series("b", 2025, 1)},
        {"lower number, same year", l, series("a", 2026, 39), l},
        {"same number: local stays", l, series("a", 2026, 40), l},
        {"higher number", l, series("a", 2026, 41), series("a", 2026, 41)},
        {"next year, lower number", l, series("a", 2027, 1), series("a", 2027, 1)},
        {"earlier year, higher number", l, series("a", 2025, 900), l},
        // A null year counts as 0: any dated server series is ahead of it.
        {"null local year", series("a", std::nullopt, 500), series("a", 2026, 1), series("a", 2026, 1)},
        {"null years compare numbers", series("a", std::nullopt, 500), series("a", std::nullopt, 499), series("a", std::nullopt, 500)},
        // Compared as padded texts, 10 beats 9.
        {"more digits", series("a", 2026, 9), series("a", 2026, 10), series("a", 2026, 10)},
    };
    for (const auto& c : cases) EXPECT_EQ(device_book::mergeSeries(c.local, c.server), c.expected) << c.name;
}

TEST(DeviceBook, StartAndCheck) {
    // The null last_year and last_issue_date belong to a series that has not been dated; reading
    // them must not fail.
    const Json device = Json::parse(R"({"id":"d9","register_id":"r1","last_sequence":12,"status":"revoked",
        "series":{"id":"s","code":"C","reset_yearly":false,"last_number":7,"last_year":null,"last_issue_date":null}})");
    const DeviceBook book = device_book::fromDevice(device);
    EXPECT_EQ(book.device_id, "d9");
    EXPECT_EQ(book.register_id, "r1");
    EXPECT_EQ(book.last_sequence, 12);
    EXPECT_EQ(book.series.last_number, 7);
    EXPECT_TRUE(book.revoked);

    // A book cannot start without a series to count from, so a missing member and a null one are
    // both refused.
    Json noSeries = device;
    noSeries.erase("series");
    EXPECT_THROW(device_book::fromDevice(noSeries), std::runtime_error);
    noSeries["series"] = nullptr;
    EXPECT_THROW(device_book::fromDevice(noSeries), std::runtime_error);

    // Caught by hand because the message matters here as well as the type; ADD_FAILURE reports the
    // case where nothing is thrown.
    try {
        device_book::check(std::nullopt);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), device_book::kNoBookMessage);
    }
    EXPECT_THROW(device_book::check(book), RevokedError);
    // Only the flag differs from the refused book, which shows that the flag alone decides.
    DeviceBook active = book;
    active.revoked = false;
    EXPECT_NO_THROW(device_book::check(active));
}

TEST(DeviceBook, SignsOfARevokedDevice) {
    struct Case {
        int status;
        const char* message;
        bool revokes;
    };
    // Both the status and the text count. "dado de baja" revokes under 403 and 400 in any letter
    // case, whereas naming the "equipo de caja" revokes only with a 404. A 404 about something
    // else, such as a session, must not revoke the device.
    const std::vector<Case> cases{
        {403, "Este equipo de caja está dado de baja", true},
        {400, "EQUIPO DADO DE BAJA", true},
        {404, "Este equipo de caja no existe en esta tienda", true},
        {404, "Equipo De Caja desconocido", true},
        {410, "Este equipo de caja no existe", false},  // only a 404 names it so
        {404, "Sesión no encontrada", false},
        {500, "Fallo interno", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device_book::failureRevokes(ApiError(c.status, c.message, std::nullopt, nullptr)), c.revokes) << c.message;
    }
    EXPECT_TRUE(device_book::recordRevoked(Json{{"status", "revoked"}}));
    EXPECT_FALSE(device_book::recordRevoked(Json{{"status", "active"}}));
    // A null record is no sign of revocation, so a missing answer does not block the till.
    EXPECT_FALSE(device_book::recordRevoked(nullptr));
}

}  // namespace
