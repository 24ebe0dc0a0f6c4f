#pragma once
// What the logic of a back-office view sees of the till: the server client,
// and the one door every call goes through so that the engine keeps its
// online flag (and signs out an expired operator) from how the call ended.
// The engine implements it; tests pass one of their own.

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "api/client.h"
#include "base/json.h"

namespace backoffice {

class Link {
public:
    virtual ~Link() = default;
    virtual api::Client& api() = 0;
    // Runs `call` through the engine's tracking; its result or failure is passed on.
    virtual QCoro::Task<Json> call(QCoro::Task<Json> call) = 0;
    virtual QCoro::Task<QByteArray> fetch(QCoro::Task<QByteArray> call) = 0;
};

// The latest-answer-only rule: each request takes a ticket, and only the
// answer to the newest ticket may change what a view shows. An answer to an
// older request (overtaken by a newer one, or asked before the view was
// reset) is dropped.
class Latest {
public:
    unsigned take() { return ++m_last; }
    bool isLatest(unsigned ticket) const { return ticket == m_last; }
    // Every request under way no longer counts.
    void forget() { ++m_last; }

private:
    unsigned m_last = 0;
};

}  // namespace backoffice
