/*
 * Replaces the device's stored catalogue with a freshly downloaded one and puts it in use. The
 * refresh hands the downloader a page source that goes through the tracked server call, saves all
 * pages in one batch inside the store's exclusive section, then builds an index from the store and
 * publishes it with its metadata. The stored copy stays untouched until the download has finished.
 * The device id taken at the start is compared again before the write and before the state change,
 * because the device can change during any wait.
 */
#include "engine/catalogue_service.h"

#include <QDateTime>

#include "base/errors.h"
#include "catalog/catalog_download.h"

namespace {

std::string nowIso() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// The save, in the exclusive section: only while the stored book still names
// the device the download was made for.
QCoro::Task<void> savePages(std::shared_ptr<Store> store, std::string deviceId,
                            std::vector<std::string> pages, Json meta) {
    // The book is read from the store here, not from the state. A missing or unparsable book
    // becomes a non-object and counts as a changed device.
    const std::optional<std::string> bookText = co_await store->get(keys::kDeviceBook);
    const Json book = bookText ? Json::parse(*bookText, nullptr, false) : Json(nullptr);
    if (!book.is_object() || book.value("device_id", std::string()) != deviceId)
        throw CodeError("device_changed");
    std::vector<KvRecord> batch;
    const std::vector<KvPair> listed = co_await store->list(catalog::kPagePrefix);
    // Old keys are queued for removal before the new pages, since the same key can appear in both.
    // With five stored pages and three new ones, the last two are only removed.
    for (const auto& [key, value] : listed) batch.push_back(KvRecord{key, std::nullopt});
    for (std::size_t i = 0; i < pages.size(); ++i)
        batch.push_back(KvRecord{catalog::pageKey(i), std::move(pages[i])});
    batch.push_back(KvRecord{catalog::kMetaKey, meta.dump()});
    co_await store->write(std::move(batch));
}

Json metadata(const std::string& deviceId, const catalog::DownloadedPages& download,
              const std::string& savedAt) {
    Json meta = Json::object();
    meta["device_id"] = deviceId;
    meta["count"] = download.count;
    meta["pages"] = download.pages.size();
    meta["generated_at"] = download.generated_at;
    meta["saved_at"] = savedAt;
    return meta;
}

}  // namespace

// One request of the download, tracked like every server call.
QCoro::Task<Json> CatalogueService::fetchPage(QPointer<CatalogueService> self, std::string deviceId,
                                              int offset, int limit) {
    if (!self) throw CodeError("device_changed");
    co_return co_await self->m_owner.track(
        self->m_owner.api().catalogPage(deviceId, offset, limit));
}

QCoro::Task<void> CatalogueService::refresh(std::function<void(long long, long long)> progress) {
    QPointer<CatalogueService> self(this);
    if (!m_owner.state().book) co_return;
    std::shared_ptr<Store> store = m_owner.store();
    if (!store) throw CodeError("not_ready");
    const std::string deviceId = m_owner.state().book->device_id;

    // Named, not temporaries inside the co_await: GCC 12 mishandles
    // temporaries with captures there.
    catalog::PageSource source = [self, deviceId](int offset, int limit) {
        return fetchPage(self, deviceId, offset, limit);
    };
    catalog::DownloadedPages download = co_await catalog::downloadPages(source, progress, nowIso());

    // Must come before the pages are moved out below, because the metadata records their number.
    const Json meta = metadata(deviceId, download, nowIso());
    auto save = [store, deviceId, pages = std::move(download.pages), meta]() mutable {
        return savePages(store, deviceId, std::move(pages), meta);
    };
    co_await exclusive(*store, std::move(save));
    std::shared_ptr<const CatalogIndex> index = co_await catalog::loadIndex(store);
    if (!self) co_return;
    // Loading the index was another wait, so the device is compared once more before the state
    // shows this catalogue.
    if (self->m_owner.state().book && self->m_owner.state().book->device_id == deviceId) {
        self->m_owner.patch([&](EngineState& s) {
            s.catalogMeta = meta;
            s.catalog = index;
        });
    }
}
