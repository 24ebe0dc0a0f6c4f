#pragma once
// The engine's side of the back-office views' link: their calls go through
// the engine's server client and its tracking of the online flag.

#include "backoffice/link.h"

class Engine;

class EngineLink final : public backoffice::Link {
public:
    explicit EngineLink(Engine& engine) : m_engine(engine) {}
    api::Client& api() override;
    QCoro::Task<Json> call(QCoro::Task<Json> call) override;
    QCoro::Task<QByteArray> fetch(QCoro::Task<QByteArray> call) override;

private:
    Engine& m_engine;
};
