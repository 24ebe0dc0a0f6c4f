#pragma once
// Shown in place of the selling page while the register has no open session.
// Online: count the starting cash on the keypad and open the till (an empty
// entry opens with 0), or check whether it was opened elsewhere. Offline the
// till cannot be opened, and the screen says so.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class ActionRunner;
class Engine;
class Keypad;
class QLabel;
class QPushButton;

class ClosedTillScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClosedTillScreen(Engine& engine, QWidget* parent = nullptr);

    Keypad* keypad() const { return m_keypad; }
    QPushButton* checkButton() const { return m_check; }
    QString errorText() const;
    bool busy() const;
    // A line shown over the screen (the difference of the session just closed).
    // `shortage`: the text tells of money missing, shown as a warning.
    void setNotice(const QString& text, bool shortage = false);

private:
    static QCoro::Task<void> open(QPointer<ClosedTillScreen> self, double amount);
    static QCoro::Task<void> check(QPointer<ClosedTillScreen> self);

    void submit(const QString& text);
    void refresh();

    Engine& m_engine;
    ActionRunner* m_runner;
    QLabel* m_notice;
    QLabel* m_hint;
    QLabel* m_offline;
    Keypad* m_keypad;
    QLabel* m_error;
    QPushButton* m_check;
};
