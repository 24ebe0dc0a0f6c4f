#pragma once
// The engine: the one owner of the till's business state. It is created once
// by the application and handed to every screen; screens read state() and
// redraw on `changed`, and start operations that return tasks.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "api/client.h"
#include "base/async_fifo.h"
#include "base/clock.h"
#include "engine/account_service.h"
#include "engine/card_records_service.h"
#include "engine/catalogue_service.h"
#include "engine/charging_service.h"
#include "engine/engine_state.h"
#include "engine/operator_service.h"
#include "engine/outbox_service.h"
#include "engine/printing_service.h"
#include "engine/state_owner.h"
#include "operators/operators.h"
#include "store/store.h"
#include "terminal/terminal_port.h"

class QNetworkAccessManager;

// Opens the local store. The application passes the real store; tests pass
// an in-memory one. A failure becomes the start-up error.
using StoreOpener = std::function<QCoro::Task<std::shared_ptr<Store>>()>;

class Engine : public QObject, public StateOwner {
    Q_OBJECT
public:
    // `network` must outlive the engine and every request it started.
    Engine(StoreOpener openStore, QNetworkAccessManager* network, QObject* parent = nullptr);
    ~Engine() override;

    // Begins start-up (once); `changed` reports its end with `ready` set.
    void start();

    // The current state: always the latest, updated before `changed` is emitted.
    const EngineState& state() const override { return m_state; }

    // The server client; its settings follow the state at every request.
    api::Client& api() override { return m_api; }

    // The opened store, or null before start-up succeeded.
    std::shared_ptr<Store> store() const override { return m_store; }

    // Runs a server call and keeps `online`: an answer (even an error status)
    // sets it, a NetworkError clears it; an "OPERATOR_EXPIRED" refusal also
    // signs the operator out. The call's result or failure is passed on.
    template <typename T>
    QCoro::Task<T> track(QCoro::Task<T> call);
    QCoro::Task<void> track(QCoro::Task<void> call) override;
    // Tracked calls still waiting for their answer: once none is, no late
    // answer can set `online` again.
    int callsInFlight() const { return m_callsInFlight; }

    // Applies `change` to the configuration as it stands when the change gets
    // its turn, stores the result, then sets it in the state. Changes wait for
    // one another, so that two sections saving at once (the language and the
    // printer) never undo each other's field.
    QCoro::Task<void> updateConfig(std::function<void(Config&)> change);
    // Stores the whole configuration, then sets it in the state; in turn with
    // updateConfig.
    QCoro::Task<void> saveConfig(Config config);

    // Signing in, the chosen store and this computer's device.
    AccountService& account() { return m_account; }
    // The store's catalogue on this device.
    CatalogueService& catalogue() { return m_catalogue; }
    // Who works the till: sign-in, the lock and discount authorisation.
    OperatorService& operators() { return m_operators; }

    // The engine's clock (tests move it).
    void setClock(Clock clock);
    Clock clock() const override { return m_clock; }
    QDateTime now() const override;

    // Applies a change to the state and tells the screens.
    void patch(const std::function<void(EngineState&)>& change) override;

    // ---- outbox and register sessions ----

    // The synchronisation, the unsent events and the register's session.
    OutboxService& outbox() { return m_outbox; }

    // ---- card terminal ----

    // The attempt, the prepaid amount and the terminal's busy flag.
    CardRecordsService& cardRecords() { return m_cardRecords; }
    // The card terminal: the application passes the host's, tests a double.
    // Without one an amount never reaches a terminal.
    void setTerminalPort(std::shared_ptr<terminal::TerminalPort> port) {
        m_terminalPort = std::move(port);
    }
    std::shared_ptr<terminal::TerminalPort> terminalPort() const { return m_terminalPort; }

    // ---- charging and printing ----

    // Charging a sale and resolving the pending online charge.
    ChargingService& charging() { return m_charging; }
    // The printer port, the drawer opener, the tickets and the test page.
    PrintingService& printing() { return m_printing; }

signals:
    void changed();

private:
    // Counts a tracked call from its start until it has settled, or until its
    // coroutine is dropped unfinished.
    class InFlight {
    public:
        explicit InFlight(Engine* engine) : m_engine(engine) { ++engine->m_callsInFlight; }
        ~InFlight() {
            if (m_engine) --m_engine->m_callsInFlight;
        }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

    private:
        QPointer<Engine> m_engine;
    };

    // How a tracked call ended; updates `online` and the operator.
    static QCoro::Task<void> settleCall(QPointer<Engine> self, std::exception_ptr failure);
    QCoro::Task<void> startUp();
    std::shared_ptr<Store> requireStore() const override;
    OutboxService::Neighbours outboxNeighbours();
    ChargingService::Neighbours chargingNeighbours();

    StoreOpener m_openStore;
    api::Client m_api;
    EngineState m_state;
    std::shared_ptr<Store> m_store;
    bool m_started = false;
    int m_callsInFlight = 0;
    Clock m_clock = systemClock();

    // Shared with the saves under way, which may outlive the engine.
    std::shared_ptr<AsyncFifo> m_configTurns = std::make_shared<AsyncFifo>();
    std::shared_ptr<terminal::TerminalPort> m_terminalPort;

    // The services, last: they work on the members above.
    AccountService m_account{*this};
    CatalogueService m_catalogue{*this};
    OperatorService m_operators{*this};
    CardRecordsService m_cardRecords{*this};
    PrintingService m_printing{*this};
    OutboxService m_outbox{*this, outboxNeighbours()};
    ChargingService m_charging{*this, chargingNeighbours()};
};

template <typename T>
QCoro::Task<T> Engine::track(QCoro::Task<T> call) {
    QPointer<Engine> self(this);
    std::exception_ptr failure;
    std::optional<T> result;
    const InFlight inFlight(this);
    try {
        result.emplace(co_await std::move(call));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await settleCall(self, failure);
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

template <>
QCoro::Task<void> Engine::track<void>(QCoro::Task<void> call);
