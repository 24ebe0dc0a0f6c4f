#pragma once
// What a service of the engine sees of the engine: the state, the one way to
// change it, the opened store, the clock and the server client with the
// tracking of its calls. The engine is the only owner of
// the state; its services change it through patch() like everyone else.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

#include "api/client.h"
#include "base/clock.h"
#include "engine/engine_state.h"
#include "store/store.h"

class StateOwner {
public:
    virtual ~StateOwner() = default;

    // The current state: always the latest, updated before the screens are told.
    virtual const EngineState& state() const = 0;
    // Applies a change to the state and tells the screens.
    virtual void patch(const std::function<void(EngineState&)>& change) = 0;
    // The opened store; fails with "not_ready" before start-up succeeded.
    virtual std::shared_ptr<Store> requireStore() const = 0;
    // The opened store, or null before start-up succeeded.
    virtual std::shared_ptr<Store> store() const = 0;
    // The engine's clock (tests move it), and the time it reads now.
    virtual Clock clock() const = 0;
    virtual QDateTime now() const = 0;
    // The server client; its settings follow the state at every request.
    virtual api::Client& api() = 0;
    // Runs a server call and keeps `online` (and the operator) up to date
    // with how it ended; the call's result or failure is passed on.
    virtual QCoro::Task<void> track(QCoro::Task<void> call) = 0;
    // The same for a call with a result.
    template <typename T>
    QCoro::Task<T> track(QCoro::Task<T> call);

private:
    template <typename T>
    static QCoro::Task<void> keepResult(QCoro::Task<T> call, std::optional<T>& result) {
        result.emplace(co_await std::move(call));
    }
};

template <typename T>
QCoro::Task<T> StateOwner::track(QCoro::Task<T> call) {
    std::optional<T> result;
    co_await track(keepResult(std::move(call), result));
    co_return std::move(*result);
}
