/*
 * Opens three overlays over the till's window, keeping at most one of each kind alive. Each
 * overlay deletes itself on close and its QPointer then goes null, so the next open builds a fresh
 * one, while an open on a live one only shows and raises it. A closed session's summary is passed
 * to the closed-till screen, if that still exists.
 */
#include "ui/frame/till_overlays.h"

#include <QWidget>

#include "base/app_log.h"
#include "engine/engine.h"
#include "ui/register/closed_till_screen.h"
#include "ui/register/session_overlay.h"
#include "ui/settings/settings_overlay.h"

TillOverlays::TillOverlays(Engine& engine, QWidget* window, ClosedTillScreen* closedTill)
    : QObject(window), m_engine(engine), m_window(window), m_closedTill(closedTill) {}

void TillOverlays::open(const QString& name) {
    app_log::screen(name.toStdString());
    if (name == QLatin1String("session")) openSession();
    if (name == QLatin1String("pending")) openPending();
    if (name == QLatin1String("settings")) openSettings();
}

SessionOverlay* TillOverlays::openSession() {
    if (!m_engine.state().session.is_object() || !m_window) return nullptr;
    if (!m_session) {
        m_session = new SessionOverlay(m_engine, m_window);
        m_session->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_session, &SessionOverlay::sessionClosed, this,
                [this](const QString& summary, bool shortage) {
            if (m_closedTill) m_closedTill->setNotice(summary, shortage);
        });
    }
    m_session->show();
    m_session->raise();
    return m_session;
}

PendingOverlay* TillOverlays::openPending() {
    if (!m_window) return nullptr;
    if (!m_pending) {
        m_pending = new PendingOverlay(m_engine, m_window);
        m_pending->setAttribute(Qt::WA_DeleteOnClose);
        // Handed over at creation, so a check set later reaches the next overlay and not one
        // already open.
        m_pending->setPendingCheck(m_pendingCheck);
    }
    m_pending->show();
    m_pending->raise();
    return m_pending;
}

SettingsOverlay* TillOverlays::openSettings() {
    if (!m_window) return nullptr;
    if (!m_settings) {
        m_settings = new SettingsOverlay(m_engine, m_window);
        m_settings->setAttribute(Qt::WA_DeleteOnClose);
        // Wide, within the till's window.
        const QSize room = m_window->window()->size() - QSize(40, 40);
        // In a 1000 by 700 window the room is 960 by 660, so an 1100 by 600 overlay becomes 960 by
        // 600. The minimum size is applied last and wins in a smaller window.
        m_settings->resize(m_settings->size().boundedTo(room).expandedTo(m_settings->minimumSize()));
    }
    m_settings->show();
    m_settings->raise();
    return m_settings;
}
