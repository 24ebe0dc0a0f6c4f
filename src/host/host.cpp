/*
 * Supplies the inherited fallbacks for the update commands and the JSON form of install progress.
 */
#include "host/host.h"

#include "host/store_updates.h"

namespace host {

Json toJson(const InstallProgress& progress) {
    Json payload = Json::object();
    payload["fase"] = progress.fase;
    payload["descargado"] = progress.descargado;
    payload["total"] = progress.total ? Json(*progress.total) : Json(nullptr);
    return payload;
}

QCoro::Task<StoreCheckResult> Host::buscarActualizacion() {
    co_return StoreCheckResult{};
}

QCoro::Task<std::string> Host::instalarActualizacion() {
    // The co_return below makes this a coroutine, so the error surfaces at co_await, not at the
    // call.
    throw HostError(kNoStoreText);
    co_return std::string();
}

QCoro::Task<void> Host::instalarExe(std::string, ProgressSink) {
    throw HostError("este sistema no instala actualizaciones");
    co_return;
}

}  // namespace host
