/*
 * Shows amounts that arrive as finished texts, each beside a translated caption. The rows are
 * built once; after that `setFigures` changes the amounts and hides the stamp or cash group, while
 * `retranslate` changes only the captions, so neither undoes the other. Nothing is calculated
 * here: texts and conditions come from PayFigures.
 */
#include "ui/selling/pay_amounts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

PayAmounts::PayAmounts(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("payAmounts"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this widget alone, so the labels and boxes inside do not get the border
    // too.
    setStyleSheet(theme::sheet(QStringLiteral(
        "#payAmounts { background: @coolSurface; border: @hairline solid @lineCoolSoft;"
        " border-radius: @radiusL; }")));
    auto* amountsLayout = new QVBoxLayout(this);
    amountsLayout->setContentsMargins(theme::kSpace18, theme::kSpace12, theme::kSpace18,
                                      theme::kSpace12);
    amountsLayout->setSpacing(theme::kSpace6);
    addRow(this, m_totalLabel, m_total, QStringLiteral("total"),
           theme::sheet(QStringLiteral("font-size: @fontTitle; font-weight: 800;")));
    // The row has a box of its own so that caption and amount hide together and leave no gap.
    m_stampRow = ui::makeBox(QStringLiteral("stampRow"), this);
    auto* stampLayout = new QVBoxLayout(m_stampRow);
    stampLayout->setContentsMargins(0, 0, 0, 0);
    addRow(m_stampRow, m_stampLabel, m_stamp, QStringLiteral("stamp"),
           theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 600;")));
    amountsLayout->addWidget(m_stampRow);
    m_cashRows = ui::makeBox(QStringLiteral("cashRows"), this);
    auto* cashLayout = new QVBoxLayout(m_cashRows);
    cashLayout->setContentsMargins(0, 0, 0, 0);
    cashLayout->setSpacing(theme::kSpace6);
    addRow(m_cashRows, m_cashDueLabel, m_cashDue, QStringLiteral("cashDue"),
           theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 700;")));
    addRow(m_cashRows, m_changeLabel, m_change, QStringLiteral("change"),
           theme::sheet(
               QStringLiteral("font-size: @fontFigure; font-weight: 800; color: @paidStrong;")));
    amountsLayout->addWidget(m_cashRows);
    // Fills the captions only; the amounts stay empty until the first `setFigures`.
    retranslate();
}

// `label` and `value` are references to the members, which are set here. The name "total" gives
// the object names "total" and "totalLabel".
void PayAmounts::addRow(QWidget* holder, QLabel*& label, QLabel*& value, const QString& name,
                        const QString& style) {
    auto* line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    label = ui::makeLabel(name + QStringLiteral("Label"),
                          theme::sheet(QStringLiteral("font-size: @fontControl;")), holder);
    value = ui::makeLabel(name, style, holder);
    value->setWordWrap(false);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::keepLeftToRight(value);
    line->addWidget(label, 1);
    line->addWidget(value);
    // The holder must already have a QVBoxLayout; the cast does not check it.
    static_cast<QVBoxLayout*>(holder->layout())->addLayout(line);
}

void PayAmounts::setFigures(const selling::PayFigures& f) {
    m_total->setText(f.totalText);
    m_stamp->setText(f.stampText);
    // The text is written even for a stamp of 0; only the row is hidden.
    m_stampRow->setVisible(f.stamp > 0);
    m_cashDue->setText(f.cashDueText);
    m_change->setText(f.changeText);
    m_cashRows->setVisible(f.cashInvolved);
}

void PayAmounts::retranslate() {
    m_totalLabel->setText(i18n::t(QStringLiteral("sale.total")));
    m_stampLabel->setText(i18n::t(QStringLiteral("pay.stamp")));
    m_cashDueLabel->setText(i18n::t(QStringLiteral("pay.cash_due")));
    m_changeLabel->setText(i18n::t(QStringLiteral("pay.change")));
}

void PayAmounts::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
