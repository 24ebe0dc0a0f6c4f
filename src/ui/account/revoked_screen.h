#pragma once
// The only screen of a device deactivated on the web panel: what happened,
// the charge still in doubt when there is one, the card terminal's amount in
// doubt or charged without a sale with its answers, and removing the device
// from this computer (after a confirmation, even with unsent work, never
// while a charge is unresolved).

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class ActionRunner;
class Engine;
class QLabel;
class QPushButton;

class RevokedScreen : public QWidget {
    Q_OBJECT
public:
    explicit RevokedScreen(Engine& engine, QWidget* parent = nullptr);

    // How the charge in doubt is checked with the server; the button
    // "pending.check" shows only once this is set.
    using PendingCheck = std::function<QCoro::Task<void>()>;
    void setPendingCheck(PendingCheck check);

    bool confirming() const;
    QString errorText() const;
    bool busy() const;

    void retranslate();

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> forget(QPointer<RevokedScreen> self);
    void refresh();

    Engine& m_engine;
    ActionRunner* m_runner;
    PendingCheck m_check;
    QLabel* m_title;
    QLabel* m_text;
    QLabel* m_pending;
    QPushButton* m_pendingCheck;
    QPushButton* m_forget;
    QWidget* m_confirm;
    QLabel* m_confirmText;
    QPushButton* m_confirmYes;
    QPushButton* m_confirmNo;
    QLabel* m_error;
};
