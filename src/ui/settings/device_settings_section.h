#pragma once
// The device section of the settings: the register, the ticket series and
// its last number, where the program's log is (for support), and locking
// the till, signing out or forgetting the device. Forgetting is asked again first, and refused while a charge is in
// doubt or sales are unsent.

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>

class ActionRunner;
class Engine;
class QEvent;
class QLabel;
class QPushButton;

class DeviceSettingsSection : public QFrame {
    Q_OBJECT
public:
    // `runner` is the overlay's, shared with the catalogue's download.
    DeviceSettingsSection(Engine& engine, ActionRunner& runner, QWidget* parent = nullptr);

    // The register and series line as shown.
    QString text() const;
    // Where the program's log is, as shown; empty when it is not written.
    QString logText() const;
    bool confirmingForget() const;

signals:
    // An action is about to start.
    void starting();
    // Forgetting was asked for: why it cannot be, or empty when the question is shown.
    void refused(const QString& reason);

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> lockTill(QPointer<DeviceSettingsSection> self);
    static QCoro::Task<void> signOut(QPointer<DeviceSettingsSection> self);
    static QCoro::Task<void> forgetDevice(QPointer<DeviceSettingsSection> self);

    void askForget();
    void retranslate();
    void refresh();

    Engine& m_engine;
    ActionRunner& m_runner;

    QLabel* m_title;
    QLabel* m_device;
    QLabel* m_log;
    QPushButton* m_lock;
    QPushButton* m_logout;
    QPushButton* m_forget;
    QWidget* m_forgetConfirm;
    QLabel* m_forgetText;
    QPushButton* m_forgetNo;
    QPushButton* m_forgetYes;
};
