#pragma once
// The card terminal section of the settings: no cable, or a cable with its
// port, speed, format and till number. Every change is stored at once; the
// port list comes from `tpe_ports` and the check button calls `tpe_ping`,
// which charges nothing.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "engine/card_step.h"
#include "terminal/terminal_settings.h"

class ActionRunner;
class Engine;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TerminalSettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit TerminalSettingsSection(Engine& engine, QWidget* parent = nullptr);

    // What the section shows and whether it is at work.
    QString checkText() const;
    QString errorText() const;
    bool portsLoaded() const { return m_portsLoaded; }
    bool checking() const;

    // Asks `tpe_ports` again (a failure empties the list).
    void refreshPorts();
    // Stores `tpe` as the configuration's terminal setting.
    void store(Json tpe);

private:
    static QCoro::Task<void> loadPorts(QPointer<TerminalSettingsSection> self);
    static QCoro::Task<void> ping(QPointer<TerminalSettingsSection> self,
                                  terminal::TerminalRequest request);
    static QCoro::Task<void> save(QPointer<TerminalSettingsSection> self, Json tpe);

    Json currentTerminal() const;
    void chooseCable();
    void controlsChanged();
    void refresh();

    Engine& m_engine;
    std::vector<terminal::PortEntry> m_ports;
    bool m_portsLoaded = false;
    bool m_filling = false;
    // A port name being typed: the list is not rebuilt under the technician's
    // fingers, and a name that is no serial port is said, not stored.
    bool m_portEdited = false;
    QString m_portError;
    // What the section shows, stored or not (a failed save keeps it shown).
    Json m_shown;

    ActionRunner* m_saver;
    ActionRunner* m_checker;
    QLabel* m_title;
    QLabel* m_intro;
    QPushButton* m_none;
    QPushButton* m_cable;
    QWidget* m_cableBox;
    QLabel* m_portLabel;
    QLabel* m_speedLabel;
    QLabel* m_formatLabel;
    QLabel* m_tillLabel;
    QComboBox* m_port;
    QComboBox* m_speed;
    QComboBox* m_format;
    QLineEdit* m_till;
    QPushButton* m_ping;
    QPushButton* m_refresh;
    QLabel* m_check;
    QLabel* m_hint;
    QLabel* m_error;
};
