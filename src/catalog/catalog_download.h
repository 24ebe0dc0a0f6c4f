#pragma once
// Downloading the catalogue page after page. The pages stay in memory, as the
// JSON text of each page's items, until the whole catalogue has arrived: the
// caller saves them in one batch or drops them all.

#include <QCoro/QCoroTask>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <memory>

#include "catalog/catalog_index.h"
#include "base/json.h"
#include "store/store.h"

namespace catalog {

// Items asked for in each request.
inline constexpr int kPageLimit = 500;
// Time a single page may take before the request counts as lost.
inline constexpr int kPageTimeoutMs = 60000;

inline constexpr const char* kPagePrefix = "catalog:page:";
inline constexpr const char* kMetaKey = "catalog:meta";

// "catalog:page:" and the page index padded to 6 digits, so that the key order
// is the page order.
std::string pageKey(std::size_t index);

// Where the download goes after one page: the page's `offset` (the requested
// one when absent) plus its `limit` (500 when absent, at least 1, so that a
// server answering 0 cannot hold the download in place), and the page's
// `count`, the size of the whole catalogue.
struct PageStep {
    long long next = 0;
    long long count = 0;
    bool last() const { return next >= count; }
};
PageStep pageStep(const Json& page, long long requestedOffset);

struct DownloadedPages {
    std::vector<std::string> pages;  // JSON text of each page's items, in order
    long long count = 0;             // items received
    std::string generated_at;        // the first page's, or the fallback
};

// One request: the answer of the server for (offset, limit).
using PageSource = std::function<QCoro::Task<Json>(int offset, int limit)>;
// How far the download has come and the catalogue's size.
using Progress = std::function<void(long long done, long long total)>;

// Asks for pages from offset 0 until the catalogue's count is reached. Any
// failure of `source` passes through and nothing is kept.
QCoro::Task<DownloadedPages> downloadPages(PageSource source, Progress progress,
                                           std::string fallbackGeneratedAt);

// Reads every saved page, in page order, and builds the index off the main
// thread, so that a large catalogue never holds up the screens. No page gives
// an empty index; a page that is not an array of items fails with
// LocalDataError naming its key.
QCoro::Task<std::shared_ptr<const CatalogIndex>> loadIndex(std::shared_ptr<Store> store);

}  // namespace catalog
