// Applied events settled in the store: a synchronisation reads only what may
// still be unsent, marks the applied events an earlier build kept unmarked,
// and prunes from what it remembers exactly what it would prune by reading
// every event.

#include <gtest/gtest.h>

#include <memory>

#include "outbox/outbox.h"
#include "outbox_fakes.h"
#include "run_task.h"
#include "store/memory_store.h"

using outbox::OutboxEvent;

namespace {

const QDateTime kNow = QDateTime::fromString("2024-07-01T12:00:00.000Z", Qt::ISODateWithMs);

std::string daysAgo(double days, const QDateTime& from = kNow) {
    return outbox::isoMoment(from.addMSecs(static_cast<qint64>(-days * 86'400'000)));
}

// An event written as an earlier build wrote it: no mark.
void putEvent(Store& store, long long sequence, const std::string& status,
              const std::string& occurredAt, const std::string& error = std::string()) {
    OutboxEvent event;
    event.client_id = "cid-" + std::to_string(sequence);
    event.sequence = sequence;
    event.occurred_at = occurredAt;
    event.status = status;
    if (!error.empty()) event.error = error;
    event.type = "cash_movement";
    event.payload = Json{{"session_id", "ses-1"}, {"type", "in"}, {"amount", 2.5},
                         {"reason", "cambio"},    {"operator_id", nullptr}};
    test::runTask(store.write({{outbox::eventKey(sequence), Json(event).dump()}}));
}

void putBook(Store& store, long long lastSequence) {
    DeviceBook book = test::sampleBook();
    book.last_sequence = lastSequence;
    test::runTask(store.write({device_book::record(book)}));
}

// Keys listed as possibly unsent.
std::vector<std::string> unsettled(Store& store) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : test::runTask(store.listUnsettled(outbox::kEventPrefix)))
        keys.push_back(key);
    return keys;
}

std::map<std::string, std::string> eventsOf(Store& store) {
    std::map<std::string, std::string> out;
    for (auto& [key, value] : test::runTask(store.list(outbox::kEventPrefix))) out[key] = value;
    return out;
}

// The same outbox, kept by a store without marks and by one with them, synchronised
// twice: the results and the stored events are the same, and the marking store
// is left with only the unsent events to read.
TEST(SettledEvents, ASynchronisationGivesTheSameWithOrWithoutMarks) {
    auto plain = std::make_shared<test::OutboxStore>();
    auto marking = std::make_shared<MemoryStore>();
    test::SyncServer plainServer, markingServer;
    for (test::SyncServer* server : {&plainServer, &markingServer}) {
        server->errorAt[5] = "sin sesión";
        server->errorAt[7] = "precio cambiado";
        server->pendingAt.insert(8);
    }
    outbox::PruneSchedule schedule;
    for (Store* store : {static_cast<Store*>(plain.get()), static_cast<Store*>(marking.get())}) {
        putBook(*store, 9);
        for (long long s = 1; s <= 4; ++s) putEvent(*store, s, "applied", daysAgo(3));
        putEvent(*store, 5, "error", daysAgo(2), "sin sesión");
        putEvent(*store, 6, "applied", daysAgo(2));
        for (long long s = 7; s <= 9; ++s) putEvent(*store, s, "queued", daysAgo(1));
    }
    ASSERT_EQ(unsettled(*marking).size(), 9u) << "an earlier build's events are all to be read";
    EXPECT_EQ(test::runTask(outbox::unsentCount(marking)), 4);

    const auto clock = [] { return kNow; };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto a = test::runTask(outbox::sync(plain, plainServer.call(), clock));
        const auto b = test::runTask(
            outbox::sync(marking, markingServer.call(), clock, outbox::SyncLimits(), &schedule));
        EXPECT_EQ(Json(a), Json(b));
        EXPECT_EQ(a.waiting, 3);
        ASSERT_TRUE(b.error.has_value());
        EXPECT_EQ(b.error->sequence, 5);
        EXPECT_EQ(plainServer.requests, markingServer.requests);
        EXPECT_EQ(test::runTask(plain->list(outbox::kEventPrefix)),
                  test::runTask(marking->list(outbox::kEventPrefix)));
        EXPECT_EQ(test::runTask(outbox::unsentCount(marking)), 3);
        EXPECT_EQ(test::runTask(outbox::unsent(marking)), test::runTask(outbox::unsent(plain)));
    }
    EXPECT_EQ(unsettled(*marking),
              (std::vector<std::string>{outbox::eventKey(5), outbox::eventKey(7),
                                        outbox::eventKey(8)}));
}

// Pruning from the remembered schedule deletes what a full reading deletes,
// day after day; an event that the schedule still names but that was written
// again (another device's event under the same number) is opened and kept.
TEST(SettledEvents, PruningFromTheScheduleDeletesWhatAFullReadingWould) {
    auto remembering = std::make_shared<MemoryStore>();
    auto reading = std::make_shared<MemoryStore>();
    test::SyncServer serverA, serverB;
    for (Store* store : {static_cast<Store*>(remembering.get()), static_cast<Store*>(reading.get())}) {
        putBook(*store, 6);
        putEvent(*store, 1, "applied", daysAgo(61));
        putEvent(*store, 2, "applied", daysAgo(59.5));
        putEvent(*store, 3, "applied", daysAgo(58.5));
        putEvent(*store, 4, "error", daysAgo(80), "rechazado");
        putEvent(*store, 5, "applied", "not a moment");
        putEvent(*store, 6, "queued", daysAgo(70));  // applied now, 70 days after it happened
    }
    serverA.errorAt[4] = serverB.errorAt[4] = "rechazado";
    outbox::PruneSchedule schedule;
    const std::vector<std::vector<long long>> keptAfterDay = {
        {2, 3, 4, 5}, {3, 4, 5}, {4, 5}, {4, 5}};
    for (std::size_t day = 0; day < keptAfterDay.size(); ++day) {
        SCOPED_TRACE(day);
        const QDateTime now = kNow.addDays(static_cast<qint64>(day));
        const auto clock = [now] { return now; };
        const auto a = test::runTask(outbox::sync(remembering, serverA.call(), clock,
                                                  outbox::SyncLimits(), &schedule));
        const auto b = test::runTask(outbox::sync(reading, serverB.call(), clock));
        EXPECT_EQ(Json(a), Json(b));
        EXPECT_EQ(eventsOf(*remembering), eventsOf(*reading));
        std::vector<std::string> expected;
        for (long long s : keptAfterDay[day]) expected.push_back(outbox::eventKey(s));
        std::vector<std::string> kept;
        for (const auto& [key, value] : eventsOf(*remembering)) kept.push_back(key);
        EXPECT_EQ(kept, expected);
    }

    // Event 3 is gone; the schedule is made to name a key that now holds an
    // unsent event of a new device: it is opened before deleting, and stays.
    EXPECT_TRUE(schedule.known);
    putEvent(*remembering, 9, "queued", daysAgo(90));
    schedule.applied.emplace(kNow.addDays(-90).toMSecsSinceEpoch(), outbox::eventKey(9));
    serverA.pendingAt.insert(9);
    const QDateTime later = kNow.addDays(5);
    test::runTask(outbox::sync(remembering, serverA.call(), [later] { return later; },
                               outbox::SyncLimits(), &schedule));
    EXPECT_EQ(eventsOf(*remembering).count(outbox::eventKey(9)), 1u);
}

}  // namespace
