#pragma once
// Downloading the store's catalogue for this device and putting it in use.

#include <QCoro/QCoroTask>
#include <functional>

class Engine;

namespace catalog {

// Downloads the whole catalogue of the current device, saves it in one batch
// in place of the previous copy, and sets `catalogMeta` and `catalog`. Does
// nothing without a device book. Fails with "device_changed", saving nothing,
// when the device was forgotten or replaced during the download; any other
// failure also leaves the previous copy whole. `progress` (optional) gets
// how far the download has come and the catalogue's size.
QCoro::Task<void> refreshCatalog(Engine& engine, std::function<void(long long, long long)> progress = {});

}  // namespace catalog
