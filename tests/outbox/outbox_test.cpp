// The outbox: numbering and storing events, and the synchronisation with the
// server (batches, stop rules, answers, revocation, the book merge, pruning).

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <memory>

#include "outbox/device_book.h"
#include "base/errors.h"
#include "outbox/outbox.h"
#include "i18n/i18n.h"
#include "outbox_fakes.h"
#include "run_task.h"

using outbox::OutboxEvent;
using outbox::SyncResult;

namespace {

// Runs the outbox's coroutines against an in-memory store and a fake server, then compares the
// stored book and events with what that server received. Events enter the store through recordCash
// or the fake's queue(), both numbering them from the book's last sequence. A sync reads them
// back, sends them through server.call() and writes the answers into the same store, so the store
// is where the tests see the outcome. Time is a fixed moment handed in as a clock, which keeps
// stored timestamps and the pruning age exact. Plain record, key, merge and text functions are
// tested without the fixture.
const QDateTime kNow = QDateTime::fromString("2024-07-01T12:00:00.000Z", Qt::ISODateWithMs);

// GoogleTest builds a new fixture for each test, so the store and server start empty there. Tests
// that loop over cases share one fixture and must reset the book, events or server themselves
// wherever a case could see leftovers. The store is shared because the tasks take a shared pointer
// to it.
class OutboxTest : public ::testing::Test {
protected:
    std::shared_ptr<test::OutboxStore> store = std::make_shared<test::OutboxStore>();
    test::SyncServer server;

    void SetUp() override { store->setBook(test::sampleBook()); }

    // Blocks until the whole run has finished and lets its exception through, which the
    // EXPECT_THROW tests depend on. The callable from server.call() holds a plain pointer to the
    // server member. Assigning a new SyncServer to that member between runs keeps the address
    // valid.
    SyncResult sync() {
        return test::runTask(outbox::sync(store, server.call(), [] { return kNow; }));
    }
    // Records one movement at the fixed time and returns the event as numbered. The session is the
    // same for all calls, and refusals arrive here as exceptions.
    OutboxEvent cash(double amount, std::string type = "in", std::string reason = "cambio") {
        outbox::CashMovement movement;
        movement.session_id = "ses-1";
        movement.type = std::move(type);
        movement.amount = amount;
        movement.reason = std::move(reason);
        return test::runTask(outbox::recordCash(store, std::move(movement), kNow));
    }
};

TEST(OutboxKeys, SequenceIsPaddedToTenDigitsSoKeyOrderIsSequenceOrder) {
    EXPECT_EQ(outbox::eventKey(42), "device:event:0000000042");
    EXPECT_EQ(outbox::eventKey(1234567890), "device:event:1234567890");
    EXPECT_LT(outbox::eventKey(9), outbox::eventKey(10));
    EXPECT_LT(outbox::eventKey(99), outbox::eventKey(100));
    // Keys compare as text, character by character. Unpadded, "9" would sort after "10"; padded,
    // 0999999999 comes before 1000000000. The store lists by key, so the sending order rests on
    // this width.
    EXPECT_LT(outbox::eventKey(999999999), outbox::eventKey(1000000000));
}

TEST(OutboxKeys, ClientIdsAreVersionFourUuids) {
    const std::string a = outbox::newClientId();
    const std::string b = outbox::newClientId();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 36u);
    // A UUID is written in groups of 8, 4, 4, 4 and 12 digits with hyphens between them. Index 14
    // therefore opens the third group and holds the version, and index 19 opens the fourth and
    // holds the variant, whose top bits 10 leave 8, 9, a or b.
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(QString::fromLatin1("89ab").indexOf(QChar(a[19])), -1);
}

TEST_F(OutboxTest, RecordCashNumbersEventsAndAdvancesTheBookInOneWrite) {
    // SetUp puts the book straight into the map, which does not count as a write. A rise of
    // exactly one shows that the event and the advanced book go in the same call. With two calls,
    // a failure in between could leave an event stored under a number that the book would hand out
    // again.
    const int before = store->writes;
    OutboxEvent first = cash(12.5, "in", "  cambio inicial  ");
    EXPECT_EQ(store->writes, before + 1);
    OutboxEvent second = cash(3, "out");

    EXPECT_EQ(first.sequence, 1);
    EXPECT_EQ(second.sequence, 2);
    EXPECT_EQ(store->book()->last_sequence, 2);
    const Json stored = store->event(1);
    EXPECT_EQ(stored["status"], "queued");
    EXPECT_EQ(stored["type"], "cash_movement");
    EXPECT_TRUE(stored["result_id"].is_null());
    EXPECT_TRUE(stored["error"].is_null());
    EXPECT_EQ(stored["occurred_at"], "2024-07-01T12:00:00.000Z");
    // The reason went in with two spaces at either end and is stored trimmed. The movement named
    // no operator, and the payload still carries that member as null.
    EXPECT_EQ(stored["payload"], (Json{{"session_id", "ses-1"},
                                       {"type", "in"},
                                       {"amount", 12.5},
                                       {"reason", "cambio inicial"},
                                       {"operator_id", nullptr}}));
    EXPECT_NE(stored["client_id"], store->event(2)["client_id"]);
}

TEST_F(OutboxTest, RecordCashRefusesWithoutWritingAnything) {
    struct Case {
        const char* name;
        double amount;
        bool revoked;
        bool noBook;
    };
    // The amount 0.004 is above zero but under one cent, so a plain test for a positive number
    // would let it through. The last two cases use a valid amount, leaving the book as the sole
    // reason to refuse.
    for (const Case& c : {Case{"zero", 0, false, false}, Case{"negative", -5, false, false},
                          Case{"below a cent", 0.004, false, false},
                          Case{"revoked", 10, true, false}, Case{"no book", 10, false, true}}) {
        SCOPED_TRACE(c.name);
        store->values.clear();
        DeviceBook book = test::sampleBook();
        book.revoked = c.revoked;
        if (!c.noBook) store->setBook(book);
        const auto before = store->values;
        try {
            cash(c.amount);
            ADD_FAILURE() << "recorded";
        } catch (const CodeError& e) {
            EXPECT_EQ(e.code(), "amount");
        } catch (const RevokedError&) {
            EXPECT_TRUE(c.revoked);
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.noBook);
            EXPECT_STREQ(e.what(), device_book::kNoBookMessage);
        }
        // Comparing the whole map catches a stray event as well as a changed book.
        EXPECT_EQ(store->values, before);
    }
}

TEST_F(OutboxTest, ConcurrentRecordsNeverShareASequence) {
    // Started together, they queue in the exclusive section.
    std::vector<QCoro::Task<OutboxEvent>> tasks;
    // A QCoro task starts running when it is called, so all twenty are under way before the first
    // is waited for. The fake store suspends on every read and write, which gives the others a
    // chance to step in between reading the book and saving it.
    for (int i = 0; i < 20; ++i) {
        outbox::CashMovement movement;
        movement.session_id = "ses-1";
        movement.type = "in";
        movement.amount = 1 + i;
        movement.reason = "x";
        tasks.push_back(outbox::recordCash(store, std::move(movement), kNow));
    }
    std::set<long long> sequences;
    for (auto& task : tasks) sequences.insert(test::runTask(std::move(task)).sequence);
    // Twenty different numbers with 20 as the highest mean that 1 to 20 were used without a gap.
    // The event count confirms that no record overwrote another under the same key.
    EXPECT_EQ(sequences.size(), 20u);
    EXPECT_EQ(*sequences.rbegin(), 20);
    EXPECT_EQ(store->book()->last_sequence, 20);
    EXPECT_EQ(store->eventCount(), 20u);
}

TEST_F(OutboxTest, UnsentEventsGoInBatchesOfFiveHundredInSequenceOrder) {
    store->queue(1234);
    Json firstSent;
    server.meanwhile = nullptr;
    SyncResult result = sync();

    // 1234 splits into 500, 500 and 234. The last batch is below the limit, so nothing can be left
    // behind it and no empty fourth request follows.
    EXPECT_EQ(server.requests, (std::vector<size_t>{500, 500, 234}));
    EXPECT_EQ(result.applied, 1234);
    EXPECT_EQ(result.waiting, 0);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(server.applied.size(), 1234u);
    EXPECT_EQ(store->event(1234)["status"], "applied");
    EXPECT_EQ(store->event(1234)["result_id"], "res-1234");
    EXPECT_TRUE(test::runTask(outbox::unsent(store)).empty());
}

TEST_F(OutboxTest, SentEventsCarryExactlyTheFiveFields) {
    store->queue(2);
    Json seen;
    auto call = [&seen](std::string, Json events) {
        seen = events;
        // The answer is passed as a parameter because a coroutine copies its parameters into its
        // own frame. A capture would live in this temporary lambda, which is gone once the outer
        // call returns, while the task may still need the value.
        return [](Json answer) -> QCoro::Task<Json> {
            co_return answer;
        }(Json{{"device", nullptr}, {"events", Json::array()}});
    };
    test::runTask(outbox::sync(store, call, [] { return kNow; }));
    ASSERT_EQ(seen.size(), 2u);
    std::vector<std::string> names;
    for (const auto& [name, value] : seen[0].items()) names.push_back(name);
    // The comparison includes the order. These names are not alphabetical, so it holds while Json
    // keeps members in the order they were inserted. The status, result and error members stay on
    // the device.
    EXPECT_EQ(names, (std::vector<std::string>{"client_id", "sequence", "type", "occurred_at",
                                               "payload"}));
    EXPECT_EQ(seen[0]["sequence"], 1);
    EXPECT_EQ(seen[1]["sequence"], 2);
}

TEST_F(OutboxTest, AnAnswerOtherThanAppliedEndsTheRunAfterThatPass) {
    struct Case {
        const char* name;
        bool pending;
    };
    for (const Case& c : {Case{"pending", true}, Case{"error", false}}) {
        SCOPED_TRACE(c.name);
        store->values.clear();
        store->setBook(test::sampleBook());
        // A new server forgets the applied ids, the receive counts and the refusals of the
        // previous case.
        server = test::SyncServer();
        store->queue(1234);
        if (c.pending) {
            server.pendingAt = {700};
        } else {
            server.errorAt[700] = "Falta el motivo";
        }
        SyncResult result = sync();

        // Event 700 sits in the second batch, 501 to 1000. That batch is still settled to its end,
        // giving 500 + 499 = 999 applied, but no third request goes out. The 235 waiting are event
        // 700 and the 234 from 1001 on that were never sent.
        EXPECT_EQ(server.requests, (std::vector<size_t>{500, 500}));
        EXPECT_EQ(result.applied, 999);
        EXPECT_EQ(result.waiting, 1234 - 999);
        EXPECT_EQ(store->event(699)["status"], "applied");
        EXPECT_EQ(store->event(1000)["status"], "applied");
        EXPECT_EQ(store->event(1001)["status"], "queued");
        const Json stuck = store->event(700);
        if (c.pending) {
            EXPECT_EQ(stuck["status"], "pending");
            EXPECT_FALSE(result.error);
        } else {
            EXPECT_EQ(stuck["status"], "error");
            EXPECT_EQ(stuck["error"], "Falta el motivo");
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->sequence, 700);
            EXPECT_EQ(result.error->message, "Falta el motivo");
        }
        // A later run sends the stuck event again, first, with the same client id.
        server.pendingAt.clear();
        server.errorAt.clear();
        server.requests.clear();
        result = sync();
        EXPECT_EQ(server.requests, (std::vector<size_t>{235}));
        EXPECT_EQ(server.received[stuck["client_id"].get<std::string>()], 2);
        EXPECT_EQ(result.waiting, 0);
        EXPECT_FALSE(result.error);
    }
}

TEST_F(OutboxTest, EventsWithoutAnAnswerStayAsTheyWere) {
    store->queue(3);
    server.answerEvents = false;
    SyncResult result = sync();
    // Three events are far below the default batch size, so the run ends after one pass although
    // none of them was settled.
    EXPECT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(result.applied, 0);
    EXPECT_EQ(result.waiting, 3);
    EXPECT_EQ(store->event(1)["status"], "queued");
}

TEST_F(OutboxTest, PassesAreLimited) {
    // A server that never answers for the events leaves a full batch unsent
    // after each pass; the run ends after the limit rather than forever.
    // (Small limits here: the real ones would send half a million events.)
    store->queue(3);
    server.answerEvents = false;
    outbox::SyncLimits limits;
    // The batch size equals the number of queued events, so each pass counts as full and the run
    // goes on. With a size of 4 the batch would be short and end the run after one request,
    // without reaching the pass limit.
    limits.batchSize = 3;
    limits.maxPasses = 7;
    SyncResult result = test::runTask(outbox::sync(
        store, server.call(), [] { return kNow; }, limits));
    EXPECT_EQ(server.requests, std::vector<size_t>(7, 3));
    EXPECT_EQ(result.waiting, 3);
}

TEST_F(OutboxTest, NothingToSendStillAsksAndARevokedDeviceIsMarked) {
    server.status = "revoked";
    SyncResult result = sync();
    // A run with nothing to send still makes a request with an empty list, because the device's
    // status and series come back in the answer. This is how an idle device learns that it was
    // revoked.
    EXPECT_EQ(server.requests, (std::vector<size_t>{0}));
    EXPECT_EQ(result.device["status"], "revoked");
    EXPECT_TRUE(store->book()->revoked);
    // A revoked device sends nothing more.
    EXPECT_THROW(sync(), RevokedError);
    // The count stays at one, so the second run threw from the book's own flag before calling the
    // server.
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(OutboxTest, RefusalsThatRevokeTheDevice) {
    struct Case {
        int status;
        const char* message;
        bool revokes;
    };
    // The status and the message decide together, ignoring letter case. "equipo de caja" revokes
    // with a 404 but not with a 409, and a 404 with other words does not revoke. "dado de baja"
    // revokes with both 403 and 500.
    const Case cases[] = {
        {404, "Este equipo de caja no existe en esta tienda", true},
        {404, "ESTE EQUIPO DE CAJA no existe", true},
        {404, "No encontrado", false},
        {403, "Este equipo está dado de baja", true},
        {500, "Dispositivo DADO DE BAJA", true},
        {409, "equipo de caja ocupado", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The sample book starts its numbering afresh, so queue(2) writes events 1 and 2 again
        // over those of the previous case.
        store->setBook(test::sampleBook());
        store->queue(2);
        server.refusal = ApiError(c.status, c.message, std::nullopt, nullptr);
        try {
            sync();
            ADD_FAILURE() << "no failure passed on";
        } catch (const ApiError& e) {
            EXPECT_EQ(e.status(), c.status);
        }
        // The error reaches the caller in all cases; marking the book is an extra effect. The
        // events stay queued even when the device is revoked.
        EXPECT_EQ(store->book()->revoked, c.revokes);
        EXPECT_EQ(store->event(1)["status"], "queued");
    }
}

TEST_F(OutboxTest, ARevokingRefusalLeavesAnotherDevicesBookAlone) {
    store->queue(1);
    server.refusal = ApiError(404, "Este equipo de caja no existe", std::nullopt, nullptr);
    // The device is replaced while the request is under way.
    server.meanwhile = [this]() -> QCoro::Task<void> {
        store->setBook(test::sampleBook("dev-2"));
        co_return;
    };
    EXPECT_THROW(sync(), ApiError);
    EXPECT_EQ(store->book()->device_id, "dev-2");
    EXPECT_FALSE(store->book()->revoked);
}

TEST_F(OutboxTest, ADeviceForgottenOrReplacedDuringASendGetsNothingWritten) {
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "forgotten");
        store->values.clear();
        store->setBook(test::sampleBook());
        store->queue(3);
        server = test::SyncServer();
        server.meanwhile = [this, replaced]() -> QCoro::Task<void> {
            if (replaced) {
                store->setBook(test::sampleBook("dev-2"));
            } else {
                store->values.erase(device_book::kKey);
            }
            co_return;
        };
        const int writes = store->writes;
        SyncResult result = sync();
        // An abandoned run returns an empty result. Waiting is 0 although three events are still
        // in the store, so it must not be read as a count of them here.
        EXPECT_TRUE(result.device.is_null());
        EXPECT_EQ(result.applied, 0);
        EXPECT_EQ(result.waiting, 0);
        EXPECT_FALSE(result.error);
        // The hook changes the map directly and adds nothing to this counter, so an equal count
        // means sync itself wrote nothing.
        EXPECT_EQ(store->writes, writes);
        EXPECT_EQ(store->event(1)["status"], "queued");
    }
}

TEST_F(OutboxTest, LastSequenceOnlyMovesForward) {
    // The larger value wins: 40 against 35 stays 40, and 40 against 45 becomes 45. Taking a lower
    // one would hand out sequences that are already in use.
    for (auto [local, remote, expected] :
         {std::tuple{40LL, 35LL, 40LL}, std::tuple{40LL, 45LL, 45LL}}) {
        DeviceBook book = test::sampleBook();
        book.last_sequence = local;
        store->setBook(book);
        server.lastSequence = remote;
        sync();
        EXPECT_EQ(store->book()->last_sequence, expected);
    }
}

TEST_F(OutboxTest, TheServersSeriesIsMergedIntoTheBook) {
    // The sample book holds number 3 for 2024, so 9 in the same year is ahead and is taken
    // together with its issue date.
    server.series =
        Json{{"id", "ser-1"},    {"code", "AD1"},     {"reset_yearly", true},
             {"last_number", 9}, {"last_year", 2024}, {"last_issue_date", "2024-06-30"}};
    sync();
    EXPECT_EQ(store->book()->series.last_number, 9);
    EXPECT_EQ(store->book()->series.last_issue_date, "2024-06-30");

    server.series["last_number"] = 2;  // behind the device: ignored
    sync();
    EXPECT_EQ(store->book()->series.last_number, 9);
}

TEST(SeriesMerge, TheServerCanOnlyMoveTheCounterForward) {
    auto series = [](std::string id, long long number, std::optional<int> year) {
        TicketSeries s;
        s.id = std::move(id);
        s.code = "AD1";
        s.last_number = number;
        s.last_year = year;
        return s;
    };
    struct Case {
        const char* name;
        std::optional<TicketSeries> local, server, expected;
    };
    const TicketSeries l = series("a", 10, 2024);
    // For the same id the year is compared first and the number second, so number 1 of 2025 beats
    // number 10 of 2024. A missing year counts as 0 and loses to 2024 even with the higher number.
    // A different id replaces the local series without comparing.
    const Case cases[] = {
        {"no server series", l, std::nullopt, l},
        {"no local series", std::nullopt, l, l},
        {"another id replaces", l, series("b", 1, 2020), series("b", 1, 2020)},
        {"lower number same year", l, series("a", 9, 2024), l},
        {"tie keeps local", l, series("a", 10, 2024), l},
        {"higher number", l, series("a", 11, 2024), series("a", 11, 2024)},
        {"later year lower number", l, series("a", 1, 2025), series("a", 1, 2025)},
        {"no year counts as 0", series("a", 5, std::nullopt), series("a", 1, 2024),
         series("a", 1, 2024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device_book::mergeSeries(c.local, c.server), c.expected);
    }
}

TEST_F(OutboxTest, AnEventRecordedDuringASendKeepsItsNumberAndGoesLater) {
    store->queue(1);
    server.meanwhile = [this]() -> QCoro::Task<void> {
        outbox::CashMovement movement;
        movement.session_id = "ses-1";
        movement.type = "out";
        movement.amount = 4;
        movement.reason = "x";
        // This waits for the exclusive section while the request is still open. Sync must
        // therefore not hold that section during the server call, or each would wait for the other
        // forever.
        co_await outbox::recordCash(store, std::move(movement), kNow);
    };
    SyncResult result = sync();
    EXPECT_EQ(result.waiting, 1);
    EXPECT_EQ(store->book()->last_sequence, 2);  // the server had seen only 1
    EXPECT_EQ(store->event(2)["status"], "queued");
    server.meanwhile = nullptr;
    result = sync();
    EXPECT_EQ(result.waiting, 0);
    EXPECT_EQ(server.applied.size(), 2u);
}

TEST_F(OutboxTest, AFailedAnswerWriteLeavesEventsAndResendingIsHarmless) {
    store->queue(3);
    // queue() fills the map without calling write(), so the countdown hits the write in which sync
    // stores the answers. By then the server has applied all three events. The counter is back at
    // 0 afterwards, and the second run can write.
    store->failWriteAt = 1;
    EXPECT_THROW(sync(), std::runtime_error);
    EXPECT_EQ(store->event(1)["status"], "queued");
    EXPECT_EQ(store->book()->last_sequence, 3);

    SyncResult result = sync();
    EXPECT_EQ(result.waiting, 0);
    EXPECT_EQ(server.applied.size(), 3u);
    // Each event arrived twice, yet the server holds three applied ids. The unchanged client id is
    // what makes the repeat harmless.
    for (const auto& [id, times] : server.received) EXPECT_EQ(times, 2) << id;
}

TEST_F(OutboxTest, ALostAnswerLeavesEventsUnsentAndTheNextRunSettlesThem) {
    store->queue(3);
    server.dropNextAnswer = true;
    EXPECT_THROW(sync(), NetworkError);
    EXPECT_EQ(test::runTask(outbox::unsentCount(store)), 3);
    SyncResult result = sync();
    // The server applied these in the first run and now merely repeats its answer. They still
    // count as applied in this run, because it is the one that settles them on the device.
    EXPECT_EQ(result.applied, 3);
    EXPECT_EQ(server.applied.size(), 3u);
    EXPECT_EQ(store->event(2)["result_id"], "res-2");
}

TEST_F(OutboxTest, AppliedEventsArePrunedAfterSixtyDays) {
    auto daysAgo = [](int days) { return outbox::isoMoment(kNow.addDays(-days)); };
    store->queue(1, daysAgo(61));  // 1: applied, pruned
    store->queue(1, daysAgo(59));  // 2: applied, kept
    store->queue(1, daysAgo(61));  // 3: refused, kept whatever its age
    server.errorAt[3] = "no";
    sync();
    // Events 1 and 2 lie one day either side of the limit. Event 1 was sent, applied and removed
    // within this single run, so its age counts from when it occurred and not from when it was
    // applied.
    EXPECT_TRUE(store->event(1).is_null());
    EXPECT_EQ(store->event(2)["status"], "applied");
    EXPECT_EQ(store->event(3)["status"], "error");
    // Pruning never frees a sequence number.
    EXPECT_EQ(cash(1).sequence, 4);
}

TEST_F(OutboxTest, EventsAndUnsentListInSequenceOrder) {
    store->queue(12);
    server.errorAt[11] = "no";
    store->queue(0);
    sync();
    auto all = test::runTask(outbox::events(store));
    auto left = test::runTask(outbox::unsent(store));
    ASSERT_EQ(all.size(), 12u);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].sequence, static_cast<long long>(i + 1));
    ASSERT_EQ(left.size(), 1u);
    // A refused event still counts as unsent, which is why a later run picks it up again.
    EXPECT_EQ(left[0].sequence, 11);
    EXPECT_EQ(left[0].error, "no");
}

TEST_F(OutboxTest, ADamagedEventIsReportedAsLocalDataWhateverItsDamage) {
    store->queue(2);
    // Not JSON, not an object, or a member of the wrong kind: each is the same
    // damaged local record, named by its key, never a parser's own failure.
    for (const char* damaged : {"{not json", "[1,2]", R"({"sequence":"two","payload":{}})",
                                R"({"sequence":2,"payload":{},"occurred_at":7})"}) {
        store->values[outbox::eventKey(2)] = damaged;
        // Both listings have to read the damaged record. Event 1 is intact, but the call fails as
        // a whole and does not return a shortened list.
        for (const bool unsentOnly : {false, true}) {
            try {
                if (unsentOnly) {
                    test::runTask(outbox::unsent(store));
                } else {
                    test::runTask(outbox::events(store));
                }
                ADD_FAILURE() << damaged << " was read";
            } catch (const LocalDataError& error) {
                EXPECT_EQ(error.key(), outbox::eventKey(2)) << damaged;
            } catch (const std::exception& error) {
                ADD_FAILURE() << damaged << ": " << error.what();
            }
        }
    }
}

TEST(OutboxRail, ButtonAndBadgeTexts) {
    i18n::setCurrentLanguage("es");
    const Json failing{{"device", nullptr},
                       {"applied", 0},
                       {"waiting", 2},
                       {"error", {{"sequence", 7}, {"message", "x"}}}};
    const Json fine{{"device", nullptr}, {"applied", 3}, {"waiting", 0}, {"error", nullptr}};
    struct Case {
        Json sync;
        int unsent;
        const char* button;
        const char* badge;
    };
    // The badge is empty at 0, shows the number up to 99 and "99+" from 100. After a failed run it
    // shows "1" whatever the count, and the button drops the count as well. A null sync record is
    // treated as having no error.
    const Case cases[] = {
        {nullptr, 0, "Por enviar: 0", ""},    {fine, 5, "Por enviar: 5", "5"},
        {fine, 99, "Por enviar: 99", "99"},   {fine, 100, "Por enviar: 100", "99+"},
        {failing, 2, "Envío con error", "1"}, {failing, 250, "Envío con error", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unsent);
        EXPECT_EQ(outbox::syncButtonText(c.sync, c.unsent), QString::fromUtf8(c.button));
        EXPECT_EQ(outbox::syncBadgeText(c.sync, c.unsent), QString::fromUtf8(c.badge));
    }
}

TEST(OutboxRecords, SyncResultRoundTripsThroughJson) {
    SyncResult result;
    result.device = Json{{"id", "dev-1"}};
    result.applied = 4;
    result.waiting = 1;
    result.error = outbox::SyncError{7, "mal"};
    const Json j = result;
    // Comparing the text fixes the member names and their order as well as the values.
    EXPECT_EQ(
        j.dump(),
        R"({"device":{"id":"dev-1"},"applied":4,"waiting":1,"error":{"sequence":7,"message":"mal"}})");
    SyncResult back = j.get<SyncResult>();
    EXPECT_EQ(back.error, result.error);
    EXPECT_EQ(back.applied, 4);
}

TEST(OutboxRecords, ASyncResultWithoutErrorWritesNullAndReadsOnlyAnErrorRecord) {
    SyncResult result;
    EXPECT_EQ(Json(result).dump(), R"({"device":null,"applied":0,"waiting":0,"error":null})");
    // An error that is a bare text, null or absent reads as no error, and the other members keep
    // their values or defaults. An error object without a message is still an error, with an empty
    // text.
    for (const char* text :
         {R"({"applied":2,"error":"mal"})", R"({"applied":2,"error":null})", R"({"applied":2})"}) {
        const SyncResult back = Json::parse(text).get<SyncResult>();
        EXPECT_EQ(back.applied, 2) << text;
        EXPECT_EQ(back.error, std::nullopt) << text;
        EXPECT_TRUE(back.device.is_null()) << text;
    }
    EXPECT_EQ(Json::parse(R"({"error":{"sequence":3}})").get<SyncResult>().error,
              (outbox::SyncError{3, ""}));
}

TEST(OutboxRecords, EventsKeepTheirStoredTextAndReadOlderOrDamagedAnswers) {
    OutboxEvent event;
    event.client_id = "c-1";
    event.sequence = 42;
    event.occurred_at = "2024-07-01T12:00:00.000Z";
    event.type = "cash_movement";
    event.payload = Json{{"type", "in"}, {"amount", 5.5}};
    // The stored form is spelled out so that a renamed or moved member shows up here; a round trip
    // alone would not notice it.
    const std::string queued =
        R"({"client_id":"c-1","sequence":42,"occurred_at":"2024-07-01T12:00:00.000Z",)"
        R"("status":"queued","result_id":null,"error":null,"type":"cash_movement",)"
        R"("payload":{"type":"in","amount":5.5}})";
    EXPECT_EQ(Json(event).dump(), queued);
    EXPECT_EQ(Json::parse(queued).get<OutboxEvent>(), event);

    event.status = "applied";
    event.result_id = "mov-9";
    event.error = "x";
    EXPECT_EQ(Json(event).get<OutboxEvent>(), event);
    EXPECT_EQ(Json(event).dump(),
              R"({"client_id":"c-1","sequence":42,"occurred_at":"2024-07-01T12:00:00.000Z",)"
              R"("status":"applied","result_id":"mov-9","error":"x","type":"cash_movement",)"
              R"("payload":{"type":"in","amount":5.5}})");

    // Written before the answer fields existed: still queued, with an object payload.
    const auto older =
        Json::parse(R"({"client_id":"c-2","sequence":3,"type":"sale"})").get<OutboxEvent>();
    EXPECT_EQ(older.status, "queued");
    EXPECT_EQ(older.result_id, std::nullopt);
    EXPECT_EQ(older.payload, Json::object());

    // Answers that are not texts are kept written out; a payload is kept as it was.
    const auto odd =
        Json::parse(R"({"sequence":4,"result_id":12,"error":{"code":"x"},"payload":null})")
            .get<OutboxEvent>();
    // The number 12 becomes the text "12", and an object becomes its compact JSON. An explicit
    // null payload stays null, whereas the missing one above became an empty object.
    EXPECT_EQ(odd.result_id, "12");
    EXPECT_EQ(odd.error, R"({"code":"x"})");
    EXPECT_TRUE(odd.payload.is_null());
}

}  // namespace
