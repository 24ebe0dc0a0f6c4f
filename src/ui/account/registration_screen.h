#pragma once
// Registering this computer as a device of one of the store's registers: the
// active registers read from the server, the device's name, then the
// catalogue download with its progress and the register's session. The
// screen asks to stay in front (holdChanged) from the registration until the
// download is over, although the device already exists by then.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "engine/engine_state.h"

class ActionRunner;
class Engine;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class RegistrationScreen : public QWidget {
    Q_OBJECT
public:
    // The longest device name the server takes.
    static constexpr int kMaxNameLength = 100;

    explicit RegistrationScreen(Engine& engine, QWidget* parent = nullptr);

    QString errorText() const;
    QString progressText() const;
    bool registersLoaded() const { return m_loaded; }
    bool busy() const;
    // The registers offered, in the server's order.
    const std::vector<RegisterRecord>& registers() const { return m_registers; }

    void retranslate();

signals:
    // True from the registration until the catalogue is saved: the router
    // keeps this screen meanwhile to show the download.
    void holdChanged(bool held);

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> load(QPointer<RegistrationScreen> self);
    static QCoro::Task<void> registerThis(QPointer<RegistrationScreen> self, Engine* engine,
                                          RegisterRecord chosen, std::string name);
    static QCoro::Task<void> logout(QPointer<RegistrationScreen> self);

    void showRegisters(const Json& registers);
    void setProgress(long long done, long long total);
    void submit();
    void refresh();

    Engine& m_engine;
    ActionRunner* m_loader;
    ActionRunner* m_runner;
    bool m_loaded = false;
    bool m_downloading = false;
    std::vector<RegisterRecord> m_registers;

    QLabel* m_title;
    QLabel* m_intro;
    QLabel* m_status;
    QLabel* m_noRegisters;
    QWidget* m_form;
    QLabel* m_registerLabel;
    QComboBox* m_register;
    QLabel* m_nameLabel;
    QLineEdit* m_name;
    QLabel* m_progressText;
    QProgressBar* m_progress;
    QLabel* m_error;
    QPushButton* m_submit;
    QPushButton* m_logout;
};
