#pragma once
// The register, queue and settings overlays of the till's frame: opened from
// the rail's "Caja", "Por enviar" and "Ajustes" buttons (and the
// pending-charge banner), one of each at a time. The difference of a close is carried over to the
// closed-till screen that the frame shows next.

#include <QObject>
#include <QPointer>

#include "ui/register/pending_overlay.h"
#include "engine/card_step.h"

class ClosedTillScreen;
class Engine;
class QWidget;
class SessionOverlay;
class SettingsOverlay;

class TillOverlays : public QObject {
    Q_OBJECT
public:
    // The overlays open over `window`; `closedTill` receives the close's summary.
    TillOverlays(Engine& engine, QWidget* window, ClosedTillScreen* closedTill);

    // How the queue view resolves a charge left without an answer.
    void setPendingCheck(PendingOverlay::PendingCheck check) { m_pendingCheck = std::move(check); }

    // Opens (or raises) the register overlay; none without an open session.
    SessionOverlay* openSession();
    PendingOverlay* openPending();
    SettingsOverlay* openSettings();

public slots:
    // "session", "pending" or "settings"; any other name is not ours.
    void open(const QString& name);

private:
    Engine& m_engine;
    QPointer<QWidget> m_window;
    QPointer<ClosedTillScreen> m_closedTill;
    QPointer<SessionOverlay> m_session;
    QPointer<PendingOverlay> m_pending;
    QPointer<SettingsOverlay> m_settings;
    PendingOverlay::PendingCheck m_pendingCheck;
};
