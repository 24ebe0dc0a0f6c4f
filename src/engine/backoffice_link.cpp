/*
 * Passes the back-office views' calls to the engine, whose track() hands back their results or
 * failures.
 */
#include "engine/backoffice_link.h"

#include "engine/engine.h"

api::Client& EngineLink::api() {
    return m_engine.api();
}

QCoro::Task<Json> EngineLink::call(QCoro::Task<Json> call) {
    return m_engine.track(std::move(call));
}

QCoro::Task<QByteArray> EngineLink::fetch(QCoro::Task<QByteArray> call) {
    return m_engine.track(std::move(call));
}
