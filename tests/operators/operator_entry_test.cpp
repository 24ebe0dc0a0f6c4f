// The JSON form of one person who may take the till: how an entry is written,
// and how the server's list is read, which must never stop the lock screen on
// a damaged item (such an item reads as an entry without a member and is left
// out of the list).

#include <gtest/gtest.h>

#include <string>

#include "operators/operators.h"

namespace {

TEST(OperatorEntryJson, WritesTheThreeMembersInOrder) {
    EXPECT_EQ(Json(OperatorEntry{"m1", "Lucía", 50}).dump(),
              R"({"member_id":"m1","name":"Lucía","max_discount":50.0})");
    EXPECT_EQ(Json(OperatorEntry{}).dump(), R"({"member_id":"","name":"","max_discount":0.0})");
    EXPECT_EQ(Json(OperatorEntry{"m2", "Javier", 12.5}).dump(),
              R"({"member_id":"m2","name":"Javier","max_discount":12.5})");
}

TEST(OperatorEntryJson, ReadsWhatItCanAndDefaultsTheRest) {
    struct Case {
        const char* json;
        OperatorEntry expected;
    };
    const Case cases[] = {
        {R"({"member_id":"m1","name":"Lucía","max_discount":50})", {"m1", "Lucía", 50}},
        {R"({"max_discount":12.5,"name":"Javier","member_id":"m2","extra":true})",
         {"m2", "Javier", 12.5}},
        {R"({})", {}},
        {R"({"member_id":null,"name":null,"max_discount":null})", {}},
        // A member of another type counts as missing; the others are kept.
        {R"({"member_id":7,"name":"Núria","max_discount":"10"})", {"", "Núria", 0}},
        {R"({"member_id":"m3","name":["N"],"max_discount":true})", {"m3", "", 0}},
        {R"({"member_id":{"id":"m4"},"name":"Karim","max_discount":40})", {"", "Karim", 40}},
        // Not an object at all: an entry with nothing in it.
        {"null", {}},
        {"[]", {}},
        {R"(["m1","Lucía",50])", {}},
        {"3", {}},
        {R"("m1")", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Json::parse(c.json).get<OperatorEntry>(), c.expected) << c.json;
        // Read into an entry that had other values: every member starts again.
        OperatorEntry reused{"old", "Old", 99};
        Json::parse(c.json).get_to(reused);
        EXPECT_EQ(reused, c.expected) << c.json;
    }
}

TEST(OperatorEntryJson, WrittenEntriesReadBackEqual) {
    for (const OperatorEntry& entry :
         {OperatorEntry{"m1", "Lucía", 50}, OperatorEntry{"m9", "", 0.25}, OperatorEntry{}}) {
        EXPECT_EQ(Json(entry).get<OperatorEntry>(), entry) << Json(entry).dump();
    }
}

}  // namespace
