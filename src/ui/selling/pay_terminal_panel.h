#pragma once
// The card terminal's part of the pay dialog: its line (with the link to
// take the card by hand), the prepaid amount waiting to be used or
// refunded, the wait for the terminal with its cancel, and the question
// whether the terminal charged when its answer was lost.

#include <QWidget>

#include "selling/money.h"

class QEvent;
class QLabel;
class QPushButton;

namespace terminal {
class CardStep;
}

class PayTerminalPanel : public QWidget {
    Q_OBJECT
public:
    explicit PayTerminalPanel(QWidget* parent = nullptr);

    // Shows what the card step says about `cardCents`; `inFlight` while the
    // dialog confirms or charges, `charging` while the sale is being charged.
    void setState(const terminal::CardStep& card, selling::Cents cardCents, bool inFlight,
                  bool charging);

signals:
    void manualPressed();
    void refundedPressed();
    void cancelPressed();
    // The cashier's answer to whether the terminal charged.
    void answered(bool paid);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_terminalLine;
    QPushButton* m_manual;
    QWidget* m_prepaidBox;
    QLabel* m_prepaidWarning;
    QPushButton* m_refunded;
    QWidget* m_waitingBox;
    QLabel* m_waiting;
    QPushButton* m_cancel;
    QWidget* m_questionBox;
    QLabel* m_question;
    QPushButton* m_wasPaid;
    QPushButton* m_wasNotPaid;
};
