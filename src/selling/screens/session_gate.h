#pragma once
// The place of the selling page: while the register has no open session it
// shows the closed-till screen instead, and switches back as soon as a
// session is stored. It also opens the register and queue overlays for the
// rail's "Caja" and "Por enviar" buttons, and carries the difference of a
// close over to the closed-till screen.

#include <QPointer>
#include <QWidget>

#include "selling/screens/pending_overlay.h"

class ClosedTillScreen;
class Engine;
class QStackedLayout;
class SessionOverlay;

class SessionGate : public QWidget {
    Q_OBJECT
public:
    // `sellingPage` is shown while a session is open; the gate takes it over.
    SessionGate(Engine& engine, QWidget* sellingPage, QWidget* parent = nullptr);

    bool showsClosedTill() const;
    ClosedTillScreen* closedTill() const { return m_closed; }
    QWidget* sellingPage() const { return m_selling; }

    // Opens (or raises) the overlays.
    SessionOverlay* openSessionOverlay();
    PendingOverlay* openPendingOverlay();
    void setPendingCheck(PendingOverlay::PendingCheck check) { m_pendingCheck = std::move(check); }

private:
    void follow();

    Engine& m_engine;
    QStackedLayout* m_stack;
    QWidget* m_selling;
    ClosedTillScreen* m_closed;
    QPointer<SessionOverlay> m_sessionOverlay;
    QPointer<PendingOverlay> m_pendingOverlay;
    PendingOverlay::PendingCheck m_pendingCheck;
};

// Until the till's frame is in place: a page with the register and queue
// buttons (the queue button carries the rail's text and count) for `gate`.
QWidget* makeInterimSellingPage(Engine& engine);
