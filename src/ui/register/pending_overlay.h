#pragma once
// The queue view: what this till did without a connection and the server has
// not applied yet, one row per outbox event in sequence order, with the last
// synchronisation error, the warning of a charge left without an answer, and
// the button that sends now. The list is read again whenever the device book
// or the synchronisation result changes.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <vector>

#include "base/json.h"
#include "outbox/outbox.h"
#include "ui/kit/modal.h"

class ActionRunner;
class Engine;
class QLabel;
class QPushButton;
class QVBoxLayout;

class PendingOverlay : public Modal {
    Q_OBJECT
public:
    explicit PendingOverlay(Engine& engine, QWidget* parent = nullptr);

    // How "Comprobar ahora" resolves a charge left without an answer; the
    // button stays disabled while none is given.
    using PendingCheck = std::function<QCoro::Task<void>()>;
    void setPendingCheck(PendingCheck check);

    QPushButton* sendButton() const { return m_send; }
    QPushButton* checkButton() const { return m_check; }
    // The rows shown, in order, each as its texts joined by " | ".
    QStringList rowTexts() const;
    bool loaded() const { return m_loaded; }
    QString syncErrorText() const;
    QString errorText() const;
    bool busy() const;

private:
    static QCoro::Task<void> load(QPointer<PendingOverlay> self);
    static QCoro::Task<void> send(QPointer<PendingOverlay> self);
    static QCoro::Task<void> checkPending(QPointer<PendingOverlay> self);

    void reloadIfChanged();
    void showEvents(std::vector<outbox::OutboxEvent> events);
    void refresh();

    Engine& m_engine;
    PendingCheck m_pendingCheck;
    ActionRunner* m_loader;
    ActionRunner* m_runner;
    bool m_loaded = false;
    bool m_reloadAgain = false;
    Json m_seenBook;
    Json m_seenSync;

    QLabel* m_uncertain;
    QPushButton* m_check;
    QLabel* m_syncError;
    QLabel* m_none;
    QVBoxLayout* m_rows;
    std::vector<QWidget*> m_rowWidgets;
    QStringList m_rowTexts;
    QLabel* m_error;
    QPushButton* m_send;
};

// The description of one event in the queue: for a sale its number and the
// amount due, for a cash movement its kind and amount.
QString pendingEventText(const outbox::OutboxEvent& event, const QString& currencyCode);
// The status text of an event ("Por enviar", "Esperando a uno anterior", …).
QString pendingStatusText(const std::string& status);
