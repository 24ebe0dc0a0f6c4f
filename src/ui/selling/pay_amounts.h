#pragma once
// The pay dialog's figures: the total, the stamp duty when the store pays
// one, and with cash the cash due and the change. Amounts read left to right
// in every language.

#include <QWidget>

#include "selling/pay_figures.h"

class QEvent;
class QLabel;

class PayAmounts : public QWidget {
    Q_OBJECT
public:
    explicit PayAmounts(QWidget* parent = nullptr);

    void setFigures(const selling::PayFigures& figures);

protected:
    void changeEvent(QEvent* event) override;

private:
    // A caption and its amount on one line, added to `holder`'s layout.
    void addRow(QWidget* holder, QLabel*& label, QLabel*& value, const QString& name,
                const QString& style);
    void retranslate();

    QLabel* m_totalLabel = nullptr;
    QLabel* m_total = nullptr;
    QWidget* m_stampRow = nullptr;
    QLabel* m_stampLabel = nullptr;
    QLabel* m_stamp = nullptr;
    QWidget* m_cashRows = nullptr;
    QLabel* m_cashDueLabel = nullptr;
    QLabel* m_cashDue = nullptr;
    QLabel* m_changeLabel = nullptr;
    QLabel* m_change = nullptr;
};
