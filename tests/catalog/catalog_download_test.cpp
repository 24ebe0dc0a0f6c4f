// Paging of the catalogue download against a scripted page source.
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "catalog/catalog_download.h"
#include "base/errors.h"
#include "run_task.h"

namespace {

// A server catalogue of `size` items that answers like the real one, with
// knobs to misbehave.
struct FakeServer {
    long long size = 0;
    std::optional<long long> reportedLimit;  // what the answer says as `limit`
    bool omitOffset = false;
    bool omitTime = false;
    int failAtRequest = -1;  // this request (from 0) has no answer
    std::vector<std::pair<int, int>> requests;
};

QCoro::Task<Json> answer(FakeServer* server, int offset, int limit) {
    // Every page arrives later, from the event loop, as a real answer would.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(1));
    co_await timer;
    const int index = static_cast<int>(server->requests.size());
    server->requests.emplace_back(offset, limit);
    if (index == server->failAtRequest) throw NetworkError();
    Json items = Json::array();
    for (long long i = offset; i < std::min<long long>(server->size, offset + limit); ++i) {
        items.push_back(Json{{"inventory_item_id", "it" + std::to_string(i)}, {"title", "Item " + std::to_string(i)}});
    }
    Json page{{"items", items}, {"count", server->size}};
    if (!server->omitOffset) page["offset"] = offset;
    page["limit"] = server->reportedLimit ? *server->reportedLimit : limit;
    if (!server->omitTime) page["generated_at"] = "2026-01-0" + std::to_string(index + 1) + "T00:00:00Z";
    co_return page;
}

catalog::PageSource sourceFor(FakeServer& server) {
    return [&server](int offset, int limit) { return answer(&server, offset, limit); };
}

TEST(CatalogDownload, PagesUntilTheCountIsReached) {
    FakeServer server;
    server.size = 1234;
    std::vector<std::pair<long long, long long>> progress;
    const auto result = test::runTask(catalog::downloadPages(
        sourceFor(server), [&](long long done, long long total) { progress.emplace_back(done, total); }, "fallback"));

    EXPECT_EQ(server.requests, (std::vector<std::pair<int, int>>{{0, 500}, {500, 500}, {1000, 500}}));
    EXPECT_EQ(progress, (std::vector<std::pair<long long, long long>>{{500, 1234}, {1000, 1234}, {1234, 1234}}));
    ASSERT_EQ(result.pages.size(), 3u);
    EXPECT_EQ(result.count, 1234);
    EXPECT_EQ(Json::parse(result.pages[2]).size(), 234u);
    EXPECT_EQ(Json::parse(result.pages[1]).at(0)["inventory_item_id"], "it500");
    EXPECT_EQ(result.generated_at, "2026-01-01T00:00:00Z");  // the first page's
    EXPECT_EQ(catalog::pageKey(0), "catalog:page:000000");
    EXPECT_EQ(catalog::pageKey(2), "catalog:page:000002");
}

TEST(CatalogDownload, ServerStepsAreFollowedAndNeverStall) {
    struct Case {
        const char* name;
        long long size;
        std::optional<long long> limit;
        bool omitOffset;
        std::vector<int> offsets;
    };
    const std::vector<Case> cases{
        // A page that reports a limit of 0 still moves one item on.
        {"limit 0", 3, 0, false, {0, 1, 2}},
        {"negative limit", 2, -5, false, {0, 1}},
        // The server's own limit decides the step, not the one asked for.
        {"smaller pages", 450, 200, false, {0, 200, 400}},
        // Without an offset in the answer the requested one counts.
        {"no offset", 1001, std::nullopt, true, {0, 500, 1000}},
        // An empty catalogue is one empty page.
        {"empty", 0, std::nullopt, false, {0}},
    };
    for (const auto& c : cases) {
        FakeServer server;
        server.size = c.size;
        server.reportedLimit = c.limit;
        server.omitOffset = c.omitOffset;
        const auto result = test::runTask(catalog::downloadPages(sourceFor(server), nullptr, "x"), 10000);
        std::vector<int> offsets;
        for (const auto& r : server.requests) offsets.push_back(r.first);
        EXPECT_EQ(offsets, c.offsets) << c.name;
        EXPECT_EQ(result.pages.size(), c.offsets.size()) << c.name;
    }
}

TEST(CatalogDownload, PageStepReadsWhatIsThere) {
    EXPECT_EQ(catalog::pageStep(Json{{"offset", 500}, {"limit", 500}, {"count", 1234}}, 0).next, 1000);
    EXPECT_EQ(catalog::pageStep(Json::object(), 700).next, 1200);  // requested offset, default limit
    EXPECT_TRUE(catalog::pageStep(Json::object(), 0).last());      // no count: nothing more to ask for
    EXPECT_TRUE(catalog::pageStep(nullptr, 0).last());
    EXPECT_FALSE(catalog::pageStep(Json{{"offset", 0}, {"limit", 500}, {"count", 501}}, 0).last());
    EXPECT_TRUE(catalog::pageStep(Json{{"offset", 0}, {"limit", 500}, {"count", 500}}, 0).last());
}

TEST(CatalogDownload, FallbackTimeAndFailureMidway) {
    FakeServer server;
    server.size = 10;
    server.omitTime = true;
    auto result = test::runTask(catalog::downloadPages(sourceFor(server), nullptr, "2026-05-05T10:00:00.000Z"));
    EXPECT_EQ(result.generated_at, "2026-05-05T10:00:00.000Z");

    FakeServer failing;
    failing.size = 1500;
    failing.failAtRequest = 1;
    EXPECT_THROW(test::runTask(catalog::downloadPages(sourceFor(failing), nullptr, "x")), NetworkError);
    EXPECT_EQ(failing.requests.size(), 2u);  // nothing asked for after the failure
}

}  // namespace
