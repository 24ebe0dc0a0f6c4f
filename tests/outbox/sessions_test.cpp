// The stored copy of the register's session: writes ordered by generation and
// tied to the device's register, and reading the server's register list.

#include <gtest/gtest.h>

#include "outbox/sessions.h"
#include "outbox_fakes.h"
#include "run_task.h"

namespace {

// Checks that a copy of the register's session is stored or cleared only when the writer's
// generation is still current and its register is the one kept under app:register. The write
// helper passes the shared generation counter and the shared store to guardedWrite and returns
// whether it wrote, and the tests then look at app:session in the map. A reader must note its
// generation before it asks the server, because an advance in the meantime makes its answer stale.
// Two further tests cover plain lookups in the server's answers.
class SessionStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<test::OutboxStore> store = std::make_shared<test::OutboxStore>();
    std::shared_ptr<sessions::Generations> generations = std::make_shared<sessions::Generations>();
    const Json open{{"id", "ses-9"}, {"status", "open"}, {"opening_cash", 100}};

    void SetUp() override { store->values["app:register"] = R"({"id":"reg-1","name":"Caja 1"})"; }

    bool write(std::string registerId, Json session, int generation) {
        return test::runTask(sessions::guardedWrite(store, generations, std::move(registerId),
                                                    std::move(session), generation));
    }
};

TEST_F(SessionStoreTest, WritesOnlyForTheCurrentGenerationAndRegister) {
    struct Case {
        const char* name;
        const char* registerId;
        int generationOffset;  // from the current one
        bool writes;
    };
    for (const Case& c : {Case{"current", "reg-1", 0, true}, Case{"stale", "reg-1", -1, false},
                          Case{"another register", "reg-2", 0, false}}) {
        SCOPED_TRACE(c.name);
        store->values.erase("app:session");
        // Advancing first makes the offset of -1 a generation that really was current a moment
        // ago.
        generations->advance();
        EXPECT_EQ(write(c.registerId, open, generations->current() + c.generationOffset), c.writes);
        EXPECT_EQ(store->values.count("app:session"), c.writes ? 1u : 0u);
    }
}

TEST_F(SessionStoreTest, NullClearsTheStoredSession) {
    store->values["app:session"] = open.dump();
    // Clearing counts as a write, so the result is true although the key is gone afterwards.
    EXPECT_TRUE(write("reg-1", nullptr, generations->current()));
    EXPECT_EQ(store->values.count("app:session"), 0u);
}

TEST_F(SessionStoreTest, NoRegisterStoredWritesNothing) {
    store->values.erase("app:register");
    EXPECT_FALSE(write("reg-1", open, generations->current()));
    // SetUp fills the map directly, so a count of zero means that write() was never called.
    EXPECT_EQ(store->writes, 0);
}

TEST_F(SessionStoreTest, AReadOvertakenByAnOpenWritesNothing) {
    // The refresh notes its generation, then an open happens and writes; the
    // refresh's answer (the register still closed) arrives after it.
    const int refreshGeneration = generations->current();
    const int openGeneration = generations->advance();
    EXPECT_TRUE(write("reg-1", open, openGeneration));
    // The late answer is null, so accepting it would erase the session that was just opened.
    EXPECT_FALSE(write("reg-1", nullptr, refreshGeneration));
    EXPECT_EQ(Json::parse(store->values.at("app:session")), open);
}

TEST(SessionRegisters, OpenSessionIdOfTheDevicesRegister) {
    const Json registers = Json::array({
        {{"id", "reg-1"}, {"name", "Caja 1"}, {"is_active", true}, {"open_session_id", nullptr}},
        {{"id", "reg-2"}, {"name", "Caja 2"}, {"is_active", true}, {"open_session_id", "ses-5"}},
    });
    EXPECT_EQ(sessions::openSessionId(registers, "reg-2"), "ses-5");
    // A closed register, an unknown id and a list that is null all give the same empty result, so
    // callers cannot tell them apart.
    EXPECT_EQ(sessions::openSessionId(registers, "reg-1"), std::nullopt);
    EXPECT_EQ(sessions::openSessionId(registers, "reg-3"), std::nullopt);
    EXPECT_EQ(sessions::openSessionId(nullptr, "reg-1"), std::nullopt);
}

TEST(SessionRegisters, DifferenceOfAClosedSession) {
    EXPECT_DOUBLE_EQ(sessions::closedDifference(Json{{"difference", -2.5}}), -2.5);
    // A missing difference and a null session both read as 0.
    EXPECT_DOUBLE_EQ(sessions::closedDifference(Json{{"id", "s"}}), 0);
    EXPECT_DOUBLE_EQ(sessions::closedDifference(nullptr), 0);
}

}  // namespace
