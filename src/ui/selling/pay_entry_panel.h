#pragma once
// The right-hand side of the pay dialog, what the cashier types: with cash
// the amount tendered, with quick amounts above its keypad; with mixed the
// card's part; otherwise the amount due, large.

#include <QWidget>
#include <string>
#include <vector>

#include "selling/pay_figures.h"

class Keypad;
class QEvent;
class QGridLayout;
class QLabel;
class QPushButton;

class PayEntryPanel : public QWidget {
    Q_OBJECT
public:
    explicit PayEntryPanel(QWidget* parent = nullptr);

    void setState(const selling::PayFigures& figures, const std::string& mode, bool locked);
    // Puts `text` in the tendered keypad as if typed.
    void setTendered(const QString& text);

signals:
    void tenderedChanged(const QString& text);
    void cardChanged(const QString& text);
    // The quick amount at `index` was pressed.
    void quickChosen(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    // A keypad for an amount that counts as it is typed.
    Keypad* amountKeypad(QWidget* parent, const QString& name);
    void retranslate();
    // Puts the shown quick amounts on as few rows as let each one show its
    // whole text: an amount is never cut.
    void arrangeQuick();

    QLabel* m_dueHint = nullptr;
    QWidget* m_cashColumn = nullptr;
    QLabel* m_tenderedLabel = nullptr;
    QGridLayout* m_quickGrid = nullptr;
    std::vector<QPushButton*> m_quick;
    Keypad* m_tendered = nullptr;
    QWidget* m_cardColumn = nullptr;
    QLabel* m_cardPartLabel = nullptr;
    Keypad* m_cardPart = nullptr;
};
