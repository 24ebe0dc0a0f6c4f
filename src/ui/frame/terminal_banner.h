#pragma once
// The till's banner about the card terminal, under the ticket while the pay
// dialog is closed: an amount sent to the terminal whose fate is unknown (was
// it charged?), or an amount the terminal charged that no sale has used yet.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class ActionRunner;
class Engine;
class QLabel;
class QPushButton;

class TerminalBanner : public QWidget {
    Q_OBJECT
public:
    explicit TerminalBanner(Engine& engine, QWidget* parent = nullptr);

    // The page hides it while the pay dialog is open.
    void setSuppressed(bool suppressed);

    QString text() const;
    QPushButton* wasPaidButton() const { return m_wasPaid; }
    QPushButton* wasNotPaidButton() const { return m_wasNotPaid; }
    QPushButton* refundedButton() const { return m_refunded; }

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> resolve(QPointer<TerminalBanner> self, bool paid);
    static QCoro::Task<void> refunded(QPointer<TerminalBanner> self);
    void refresh();

    Engine& m_engine;
    bool m_suppressed = false;
    ActionRunner* m_runner;
    QLabel* m_text;
    QLabel* m_error;
    QPushButton* m_wasPaid;
    QPushButton* m_wasNotPaid;
    QPushButton* m_refunded;
};
