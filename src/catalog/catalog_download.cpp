#include "catalog/catalog_download.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdio>

#include "base/errors.h"
#include "base/free_memory.h"

namespace catalog {

namespace {

long long integer(const Json& page, const char* name, long long fallback) {
    if (!page.is_object()) return fallback;
    const auto it = page.find(name);
    if (it == page.end() || !it->is_number()) return fallback;
    if (it->is_number_float()) return static_cast<long long>(it->get<double>());
    return it->get<long long>();
}

}  // namespace

std::string pageKey(std::size_t index) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%06zu", index);
    return std::string(kPagePrefix) + digits;
}

PageStep pageStep(const Json& page, long long requestedOffset) {
    const long long step = std::max<long long>(1, integer(page, "limit", kPageLimit));
    PageStep result;
    result.next = integer(page, "offset", requestedOffset) + step;
    result.count = integer(page, "count", 0);
    return result;
}

QCoro::Task<DownloadedPages> downloadPages(PageSource source, Progress progress,
                                           std::string fallbackGeneratedAt) {
    DownloadedPages result;
    result.generated_at = std::move(fallbackGeneratedAt);
    long long offset = 0;
    QCoro::Task<Json> fetching = source(0, kPageLimit);
    for (bool first = true;; first = false) {
        Json page = co_await std::move(fetching);
        if (first && page.is_object() && page.contains("generated_at") && page["generated_at"].is_string()) {
            result.generated_at = page["generated_at"].get<std::string>();
        }
        const PageStep step = pageStep(page, offset);
        // Kept as text from here on: a page's tree of values is far larger
        // than its text, and the text is what gets saved. Writing the text and
        // freeing the tree take milliseconds, so they are done on a worker,
        // which takes the page with it.
        QFuture<std::pair<std::string, long long>> saved = QtConcurrent::run([page = std::move(page)] {
            const Json* items = nullptr;
            if (page.is_object() && page.contains("items") && page["items"].is_array()) items = &page["items"];
            return std::make_pair(items ? items->dump() : std::string("[]"),
                                  items ? static_cast<long long>(items->size()) : 0LL);
        });
        // The next page is asked for meanwhile.
        if (!step.last()) {
            offset = step.next;
            fetching = source(static_cast<int>(offset), kPageLimit);
        }
        std::pair<std::string, long long> text = co_await saved;
        result.pages.push_back(std::move(text.first));
        result.count += text.second;

        if (progress) progress(std::min(step.next, step.count), step.count);
        if (step.last()) break;
    }
    co_return result;
}

namespace {

// What the worker hands back: the index, or the page that could not be read.
struct Built {
    std::shared_ptr<const CatalogIndex> index;
    std::size_t badPage = 0;
};

}  // namespace

QCoro::Task<std::shared_ptr<const CatalogIndex>> loadIndex(std::shared_ptr<Store> store) {
    // Each page is read into the index as soon as the store has opened it,
    // while the store goes on with the next one; the listing itself keeps only
    // the keys, to name a page that cannot be read.
    auto builder = std::make_shared<CatalogIndex::Builder>();
    ValueTransform feed = [builder](std::string_view, std::string_view page) {
        builder->add(page);
        return std::string();
    };
    auto listing = store->listTransformed(kPagePrefix, std::move(feed));
    std::vector<KvPair> pages = co_await listing;
    if (pages.empty()) co_return std::make_shared<const CatalogIndex>();
    QFuture<Built> work = QtConcurrent::run([builder]() {
        Built built;
        try {
            built.index = std::make_shared<const CatalogIndex>(builder->finish());
        } catch (const CatalogPageError& error) {
            built.badPage = error.page();
        }
        // The pages' copies and the reading's scratch space are all freed by
        // now, spread over the pools of the threads that made them.
        giveBackFreeMemory();
        return built;
    });
    Built built = co_await work;
    if (!built.index) throw LocalDataError(pages.at(built.badPage).first);
    co_return built.index;
}

}  // namespace catalog
