/*
 * Keeps two pages in a stack and shows one of them depending on whether the engine's state holds a
 * session object. Engine::changed drives follow(), so the page switches with the state and not by
 * a direct call. Overlays are created on demand, delete themselves on close and are held by
 * QPointer, so the next request builds a new one. The interim page reaches the gate through its
 * parent widget.
 */
#include "selling/screens/session_gate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "engine/engine.h"
#include "engine/outbox.h"
#include "i18n/i18n.h"
#include "selling/screens/closed_till_screen.h"
#include "selling/screens/session_overlay.h"

SessionGate::SessionGate(Engine& engine, QWidget* sellingPage, QWidget* parent)
    : QWidget(parent),
      m_engine(engine),
      m_stack(new QStackedLayout(this)),
      m_selling(sellingPage),
      m_closed(new ClosedTillScreen(engine, this)) {
    setObjectName(QStringLiteral("sessionGate"));
    m_selling->setParent(this);
    m_stack->addWidget(m_selling);
    m_stack->addWidget(m_closed);
    connect(&engine, &Engine::changed, this, &SessionGate::follow);
    // Picks the first page from the current state, without waiting for the engine to report a
    // change.
    follow();
}

bool SessionGate::showsClosedTill() const {
    return m_stack->currentWidget() == m_closed;
}

void SessionGate::follow() {
    const bool open = m_engine.state().session.is_object();
    QWidget* wanted = open ? m_selling : m_closed;
    // The same signal also refreshes the queue button's text and count, so it can arrive with the
    // session unchanged; the page and the notice are then left alone.
    if (m_stack->currentWidget() == wanted) return;
    // Clears the summary of the previous close, so that it doesn't show again at the next one.
    if (open) m_closed->setNotice(QString());
    m_stack->setCurrentWidget(wanted);
}

SessionOverlay* SessionGate::openSessionOverlay() {
    // Callers must be ready for a null result while the register has no session.
    if (!m_engine.state().session.is_object()) return nullptr;
    if (!m_sessionOverlay) {
        m_sessionOverlay = new SessionOverlay(m_engine, this);
        m_sessionOverlay->setAttribute(Qt::WA_DeleteOnClose);
        // The summary survives whichever comes first, this signal or the engine's change: follow()
        // clears the notice only when it switches to the selling page.
        connect(m_sessionOverlay, &SessionOverlay::sessionClosed, this,
                [this](const QString& summary) { m_closed->setNotice(summary); });
    }
    m_sessionOverlay->show();
    m_sessionOverlay->raise();
    return m_sessionOverlay;
}

PendingOverlay* SessionGate::openPendingOverlay() {
    if (!m_pendingOverlay) {
        m_pendingOverlay = new PendingOverlay(m_engine, this);
        m_pendingOverlay->setAttribute(Qt::WA_DeleteOnClose);
        // The check is handed over on creation only, so one set while an overlay is alive reaches
        // just the next overlay.
        m_pendingOverlay->setPendingCheck(m_pendingCheck);
    }
    m_pendingOverlay->show();
    m_pendingOverlay->raise();
    return m_pendingOverlay;
}

QWidget* makeInterimSellingPage(Engine& engine) {
    // Created without a parent: until a gate takes the page over, the caller owns it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("interimSellingPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(48, 40, 48, 40);
    auto* title = new QLabel(i18n::t(QStringLiteral("nav.vender")), page);
    title->setStyleSheet(QStringLiteral("font-size: 32px; font-weight: 700;"));
    column->addWidget(title);
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    const QString style = QStringLiteral(
        "QPushButton { font-size: 19px; font-weight: 600; border: 2px solid #d1d5db;"
        " border-radius: 12px; background: #f9fafb; min-height: 64px; padding: 0 28px; }"
        " QPushButton:pressed { background: #e5e7eb; }");
    auto* registerButton = new QPushButton(i18n::t(QStringLiteral("top.register")), page);
    registerButton->setObjectName(QStringLiteral("interimRegister"));
    registerButton->setStyleSheet(style);
    auto* queueButton = new QPushButton(page);
    queueButton->setObjectName(QStringLiteral("interimQueue"));
    queueButton->setStyleSheet(style);
    row->addWidget(registerButton);
    row->addWidget(queueButton);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);

    Engine* source = &engine;
    auto label = [source, queueButton] {
        const EngineState& s = source->state();
        QString text = outbox::syncButtonText(s.sync, s.unsent);
        const QString badge = outbox::syncBadgeText(s.sync, s.unsent);
        if (!badge.isEmpty()) text += QStringLiteral("  (") + badge + QStringLiteral(")");
        queueButton->setText(text);
    };
    // Using the button as context ends the connection when the button is deleted, so the lambda
    // can't run on a dangling pointer.
    QObject::connect(&engine, &Engine::changed, queueButton, label);
    label();
    // The gate is the page's parent once it has taken the page over.
    QObject::connect(registerButton, &QPushButton::clicked, page, [page] {
        // Looked up at click time, as the page has no parent while it is built; under another kind
        // of parent the cast gives null and the click does nothing.
        if (auto* gate = qobject_cast<SessionGate*>(page->parentWidget())) gate->openSessionOverlay();
    });
    QObject::connect(queueButton, &QPushButton::clicked, page, [page] {
        if (auto* gate = qobject_cast<SessionGate*>(page->parentWidget())) gate->openPendingOverlay();
    });
    return page;
}
