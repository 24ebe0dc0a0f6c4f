#pragma once
// The periodic update check: at once when the program is online (and each
// time it comes back online), then every four hours while it stays online.
// A check asks the store; when the program is not a store package it then
// reads the manifest. Answers that arrive after going offline are dropped.

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>
#include <string>

#include "update/update_port.h"

class QTimer;

namespace update {

inline constexpr std::chrono::seconds kCheckInterval{14'400};

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(UpdatePort& port, std::chrono::milliseconds interval = kCheckInterval,
                         QObject* parent = nullptr);

    void setOnline(bool online);
    bool online() const { return m_online; }

    const std::optional<StoreCheck>& storeCheck() const { return m_store; }
    const std::optional<std::string>& newerVersion() const { return m_newer; }
    // After the store answered "al_dia": the banner goes away.
    void forgetStoreCheck();
    // How many checks have started (the tests count them).
    int checksStarted() const { return m_started; }

signals:
    void changed();

private:
    static QCoro::Task<void> check(QPointer<UpdateCheck> self, unsigned generation);
    void runCheck();

    UpdatePort& m_port;
    QTimer* m_timer;
    bool m_online = false;
    unsigned m_generation = 0;  // bumped on going offline: older answers are stale
    int m_started = 0;
    std::optional<StoreCheck> m_store;
    std::optional<std::string> m_newer;
};

}  // namespace update
