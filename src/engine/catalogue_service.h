#pragma once
// The store's catalogue on this device: downloading it and putting it in use.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "engine/state_owner.h"

class CatalogueService : public QObject {
public:
    // `owner` owns the service and outlives it.
    explicit CatalogueService(StateOwner& owner) : m_owner(owner) {}

    // Downloads the whole catalogue of the current device, saves it in one
    // batch in place of the previous copy, and sets `catalogMeta` and
    // `catalog`. Does nothing without a device book. Fails with
    // "device_changed", saving nothing, when the device was forgotten or
    // replaced during the download; any other failure also leaves the
    // previous copy whole. `progress` (optional) gets how far the download
    // has come and the catalogue's size.
    QCoro::Task<void> refresh(std::function<void(long long, long long)> progress = {});

private:
    static QCoro::Task<Json> fetchPage(QPointer<CatalogueService> self, std::string deviceId,
                                       int offset, int limit);

    StateOwner& m_owner;
};
