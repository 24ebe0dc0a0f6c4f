#pragma once
// Locks the till when the operator's sign-in no longer holds: at once and
// every 30 s while it lives (the main screen owns one while it is shown).

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "engine/operator_service.h"

class AutoLock : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 30000;

    explicit AutoLock(OperatorService& operators, QObject* parent = nullptr);

    // One test now (the timer calls this).
    void check();

private:
    QPointer<OperatorService> m_operators;
    QTimer m_timer;
};
