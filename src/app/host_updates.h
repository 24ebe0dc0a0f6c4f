#pragma once
// The update banner's port on this computer: the store commands and
// instalar_exe of the host, and the manifest at the download location read
// without any cache.

#include <QObject>
#include <QString>

#include "host/host.h"
#include "update/update_port.h"

class QNetworkAccessManager;

namespace host {

class HostUpdates : public QObject, public update::UpdatePort {
    Q_OBJECT
public:
    // `base` is the download location; `running` the program's own version.
    HostUpdates(Host& host, QNetworkAccessManager* network, QString base, QString running,
                QObject* parent = nullptr);

    QCoro::Task<update::StoreCheck> checkStore() override;
    QCoro::Task<std::optional<std::string>> latestVersion() override;
    QCoro::Task<std::string> installFromStore() override;
    QCoro::Task<void> installVersion(std::string version,
                                     std::function<void(const update::Progress&)> onProgress) override;

private:
    Host& m_host;
    QNetworkAccessManager* m_network;
    QString m_base;
    QString m_running;
    unsigned m_install = 0;  // the install whose steps are being shown
};

}  // namespace host
