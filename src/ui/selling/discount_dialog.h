#pragma once
// Authorising a discount above the seller's limit: the people whose own limit
// covers the percent, a masked PIN keypad, and one submission at a time. The
// authorisation goes back to the pay dialog through `authorized`.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>
#include <vector>

#include "operators/operators.h"
#include "ui/kit/modal.h"

class ActionRunner;
class Engine;
class Keypad;
class QLabel;
class QPushButton;
class QVBoxLayout;

class DiscountDialog : public Modal {
    Q_OBJECT
public:
    DiscountDialog(Engine& engine, double percent, QWidget* parent = nullptr);

    double percent() const { return m_percent; }
    Keypad* keypad() const { return m_keypad; }
    QPushButton* personButton(const QString& memberId) const;
    QString errorText() const;
    bool listLoaded() const { return m_online.has_value(); }
    bool submitting() const;
    // The people shown (only those whose limit covers the percent).
    const std::vector<OperatorEntry>& people() const { return m_people; }

    void choose(const OperatorEntry& entry);

signals:
    void authorized(const DiscountAuthorization& authorization);

protected:
    void done(int result) override;

private:
    static QCoro::Task<void> load(QPointer<DiscountDialog> self);
    static QCoro::Task<void> authorize(QPointer<DiscountDialog> self, std::string memberId,
                                       std::string pin, double percent, bool online);

    void showOptions(OperatorOptions options);
    void submitPin(const QString& pin);
    void finish(const DiscountAuthorization& authorization);
    void refresh();

    Engine& m_engine;
    double m_percent;
    bool m_closed = false;
    std::optional<bool> m_online;
    std::vector<OperatorEntry> m_people;
    std::optional<OperatorEntry> m_chosen;

    ActionRunner* m_loader;
    ActionRunner* m_submit;
    QLabel* m_nobody;
    QLabel* m_listError;
    QVBoxLayout* m_list;
    std::vector<std::pair<std::string, QPushButton*>> m_buttons;
    QLabel* m_prompt;
    Keypad* m_keypad;
    QLabel* m_error;
};

// A percent as the till writes it: up to four decimals, decimal comma, no
// trailing zeros ("12", "12,5").
QString percentText(double percent);
