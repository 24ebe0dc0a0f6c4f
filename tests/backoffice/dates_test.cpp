// The dates and times the back-office lists write, in Arabic: each with the
// Latin digits of the amounts beside it and without the direction marks that
// turn a date around inside a left-to-right run.

#include <gtest/gtest.h>

#include "backoffice/accounting/table_model.h"
#include "backoffice/documents/documents.h"
#include "backoffice/messages/conversation_model.h"
#include "backoffice/orders/order_rows.h"
#include "backoffice/team/team.h"
#include "backoffice/wallet/wallet.h"

namespace {

// Why `text` would read wrong in an Arabic line; empty when it reads right.
std::string arabicDateFault(const QString& text) {
    // Empty text gets its own answer, so a failure tells a value that was never filled in from one
    // written without digits.
    if (text.isEmpty()) return "empty";
    bool latinDigit = false;
    for (const QChar c : text) {
        // Unicode has two sets of these digits: the Arabic-Indic ones and the extended ones used
        // for Persian and Urdu. Either would differ from the Latin digits of the amounts.
        if ((c >= QChar(0x0660) && c <= QChar(0x0669)) || (c >= QChar(0x06F0) && c <= QChar(0x06F9))) return "Arabic-Indic digit";
        // These three marks are invisible, so a printed failure would look right; naming the fault
        // is what makes it findable.
        if (c == QChar(0x200E) || c == QChar(0x200F) || c == QChar(0x061C)) return "direction mark";
        latinDigit = latinDigit || (c >= u'0' && c <= u'9');
    }
    // A placeholder such as a dash passes the loop but holds no date, so at least one Latin digit
    // is required.
    return latinDigit ? std::string() : "no digit";
}

TEST(ArabicDates, EveryListWritesLatinDigitsWithoutDirectionMarks) {
    const QString ar = QStringLiteral("ar");
    const std::string at = "2027-01-02T10:00:00Z";

    const std::vector<orders::OrderRow> orderRows =
        orders::orderRows(Json::array({{{"id", "1"}, {"display_id", "101"}, {"customer", "Amina"}, {"city", ""},
                                        {"created_at", at}, {"carrier", "ninguno"}, {"to_prepare", Json::array()},
                                        {"ready", Json::array()}}}),
                          ar);
    // front() on an empty vector is undefined, so the test stops here if no row was made.
    ASSERT_FALSE(orderRows.empty());

    // The models take the locale with their data, so each is filled with "ar" and then read back
    // through the index a view would use.
    wallet::MovementsModel movements;
    movements.setMovements(Json::array({{{"created_at", at}, {"type", "topup"}, {"amount", 5}}}), "dzd", ar);

    messages::ConversationModel conversations;
    conversations.setConversations(Json::array({{{"id", "c1"}, {"last_message_at", at}}}), ar);

    team::EntriesModel entries;
    entries.setEntries(Json::array({{{"member_id", "m1"}, {"name", "Karim"}, {"clock_in_at", at}, {"worked_minutes", 60},
                                     {"clock_out_at", "2027-01-02T11:00:00Z"}}}),
                       ar);
    team::PeopleModel people;
    people.setPeople(Json::array({{{"member_id", "m1"}, {"name", "Karim"}, {"state", "in"}, {"since", at}}}), ar);

    // Every text has a label, and the loop below goes on after a failure, so one run names all the
    // lists that write a date wrongly.
    const std::pair<const char*, QString> shown[] = {
        {"order placed", orderRows.front().sub},
        {"wallet movement", movements.index(0, 0).data().toString()},
        {"conversation", conversations.index(0).data(messages::ConversationModel::TimeRole).toString()},
        {"books", accounting::dateText("2027-01-02", ar)},
        {"document", documents::documentDate(QStringLiteral("2027-01-02"), ar)},
        {"clock-in", entries.index(0, team::EntriesModel::In).data().toString()},
        {"clock-out", entries.index(0, team::EntriesModel::Out).data().toString()},
        {"working since", people.index(0, team::PeopleModel::State).data().toString()},
    };
    for (const auto& [where, text] : shown) EXPECT_EQ(arabicDateFault(text), "") << where << ": " << text.toStdString();
    // The dates name the year in full, the day first.
    EXPECT_EQ(accounting::dateText("2027-01-02", ar), QStringLiteral("2/1/2027"));
    // The exact text also fixes that day and month have no leading zero: 2 January is "2/1/2027",
    // not "02/01/2027".
    EXPECT_EQ(documents::documentDate(QStringLiteral("2027-01-02"), ar), QStringLiteral("2/1/2027"));
}

}  // namespace
