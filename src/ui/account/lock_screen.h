#pragma once
// Who is selling: the people who may take this till (from the server, or
// offline those who signed in here before), a masked PIN keypad for the one
// chosen, and the way to continue as the store account itself.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "operators/operators.h"

class ActionRunner;
class Engine;
class Keypad;
class QLabel;
class QPushButton;
class QVBoxLayout;

class LockScreen : public QWidget {
    Q_OBJECT
public:
    explicit LockScreen(Engine& engine, QWidget* parent = nullptr);

    QString errorText() const;
    bool listLoaded() const { return m_options.has_value(); }
    bool signingIn() const;

    // Picks the person whose PIN the keypad takes.
    void choose(const OperatorEntry& entry);

private:
    static QCoro::Task<void> load(QPointer<LockScreen> self);
    static QCoro::Task<void> signIn(QPointer<LockScreen> self, OperatorEntry entry, std::string pin,
                                    bool online);
    static QCoro::Task<void> continueAsAccount(QPointer<LockScreen> self);

    void showOptions(OperatorOptions options);
    void submitPin(const QString& pin);
    void refresh();

    Engine& m_engine;
    std::optional<OperatorOptions> m_options;
    std::optional<OperatorEntry> m_chosen;

    ActionRunner* m_loader;
    ActionRunner* m_signIn;
    QLabel* m_status;
    QLabel* m_offlineHint;
    QLabel* m_nobody;
    QLabel* m_listError;
    QVBoxLayout* m_people;
    std::vector<std::pair<std::string, QPushButton*>> m_personButtons;
    QPushButton* m_asAccount;
    QLabel* m_prompt;
    Keypad* m_keypad;
    QLabel* m_error;
};

// A round badge with the first letter of `name` in capitals.
QWidget* makeInitialBadge(const QString& name, int size, QWidget* parent = nullptr);
