/*
 * Draws the card terminal's state inside the pay dialog as four stacked parts: a status row, a
 * prepaid notice, a wait and a question. The constructor builds them once, and setState then
 * decides from the card step and two flags what is shown and what can be pressed, keeping none of
 * its arguments. The buttons change nothing here; they emit signals for the owner to act on. Fixed
 * texts come from retranslate, while those that depend on the card come from setState, so after a
 * change of language these stay until the next setState.
 */
#include "ui/selling/pay_terminal_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "engine/card_step.h"
#include "i18n/i18n.h"
#include "ui/kit/layouts.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"

PayTerminalPanel::PayTerminalPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("payTerminal"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace10);

    auto* terminalRow = new QHBoxLayout();
    terminalRow->setSpacing(theme::kSpace8);
    m_terminalLine = ui::makeLabel(
        QStringLiteral("terminalLine"),
        theme::sheet(QStringLiteral("font-size: @fontLead; color: @accentDeep;")), this);
    terminalRow->addWidget(m_terminalLine, 1);
    m_manual = ui::makeButton(QStringLiteral("manualLink"), modal_style::linkButton(), this);
    // Without focus, a click or Tab leaves the keyboard where it was in the dialog.
    m_manual->setFocusPolicy(Qt::NoFocus);
    connect(m_manual, &QPushButton::clicked, this, &PayTerminalPanel::manualPressed);
    terminalRow->addWidget(m_manual);
    column->addLayout(terminalRow);

    // Each part sits in a box of its own, so that one setVisible takes its contents and its
    // spacing out of the column.
    m_prepaidBox = ui::makeBox(QStringLiteral("prepaidBox"), this);
    auto* prepaidLayout = new QVBoxLayout(m_prepaidBox);
    prepaidLayout->setContentsMargins(0, 0, 0, 0);
    prepaidLayout->setSpacing(theme::kSpace6);
    m_prepaidWarning =
        ui::makeLabel(QStringLiteral("prepaidWarning"), modal_style::warning(), m_prepaidBox);
    prepaidLayout->addWidget(m_prepaidWarning);
    m_refunded =
        ui::makeButton(QStringLiteral("prepaidRefunded"), modal_style::button(), m_prepaidBox);
    connect(m_refunded, &QPushButton::clicked, this, &PayTerminalPanel::refundedPressed);
    prepaidLayout->addWidget(m_refunded, 0, Qt::AlignLeft);
    column->addWidget(m_prepaidBox);

    m_waitingBox = ui::makeBox(QStringLiteral("waitingBox"), this);
    auto* waitingLayout = new QHBoxLayout(m_waitingBox);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    m_waiting = ui::makeLabel(
        QStringLiteral("waiting"),
        theme::sheet(
            QStringLiteral("font-size: @fontSection; font-weight: 700; color: @accentStrong;")),
        m_waitingBox);
    waitingLayout->addWidget(m_waiting, 1);
    m_cancel =
        ui::makeButton(QStringLiteral("terminalCancel"), modal_style::linkButton(), m_waitingBox);
    connect(m_cancel, &QPushButton::clicked, this, &PayTerminalPanel::cancelPressed);
    waitingLayout->addWidget(m_cancel);
    column->addWidget(m_waitingBox);

    m_questionBox = ui::makeBox(QStringLiteral("questionBox"), this);
    auto* questionLayout = new QVBoxLayout(m_questionBox);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(theme::kSpace8);
    m_question = ui::makeLabel(QStringLiteral("question"), modal_style::warning(), m_questionBox);
    questionLayout->addWidget(m_question);
    auto* answers = new QHBoxLayout();
    answers->setSpacing(theme::kSpace10);
    m_wasPaid = ui::makeButton(QStringLiteral("wasPaid"), modal_style::button(), m_questionBox);
    // Both answers share one signal and differ in its argument, true for charged and false for not
    // charged.
    connect(m_wasPaid, &QPushButton::clicked, this, [this] { emit answered(true); });
    answers->addWidget(m_wasPaid, 1);
    m_wasNotPaid =
        ui::makeButton(QStringLiteral("wasNotPaid"), modal_style::button(), m_questionBox);
    connect(m_wasNotPaid, &QPushButton::clicked, this, [this] { emit answered(false); });
    answers->addWidget(m_wasNotPaid, 1);
    questionLayout->addLayout(answers);
    column->addWidget(m_questionBox);
    // Last, since it writes to widgets created above.
    retranslate();
}

void PayTerminalPanel::setState(const terminal::CardStep& card, selling::Cents cardCents,
                                bool inFlight, bool charging) {
    const QString line = card.line(cardCents);
    m_terminalLine->setText(line);
    m_terminalLine->setVisible(!line.isEmpty());
    const std::optional<QString> manual = card.manualLink(cardCents);
    // Hidden while something is in flight, even if the card step offers the link. The panel's own
    // visibility below asks isHidden, not isVisible: a child of a hidden panel is not visible
    // whatever its own setting, so isVisible could keep an empty panel from coming back for the
    // link alone.
    m_manual->setVisible(manual.has_value() && !inFlight);
    if (manual) m_manual->setText(*manual);
    const std::optional<QString> prepaid = card.prepaidWarning();
    m_prepaidBox->setVisible(prepaid.has_value());
    if (prepaid) m_prepaidWarning->setText(*prepaid);
    m_refunded->setEnabled(!inFlight);
    m_waitingBox->setVisible(card.waiting());
    m_questionBox->setVisible(card.questionOpen());
    // The answers are locked while one is being resolved or the sale is being charged, so a second
    // press cannot send another. inFlight plays no part here, unlike for the two buttons above.
    m_wasPaid->setEnabled(!card.resolving() && !charging);
    m_wasNotPaid->setEnabled(!card.resolving() && !charging);
    // Empty, the panel takes no room, not even the column's spacing.
    setVisible(!line.isEmpty() || !m_manual->isHidden() || prepaid.has_value() || card.waiting() ||
               card.questionOpen());
}

void PayTerminalPanel::retranslate() {
    m_refunded->setText(i18n::t(QStringLiteral("tpe.prepaid_refunded")));
    m_waiting->setText(i18n::t(QStringLiteral("tpe.waiting")));
    m_cancel->setText(i18n::t(QStringLiteral("tpe.cancel")));
    m_question->setText(i18n::t(QStringLiteral("tpe.uncertain")));
    m_wasPaid->setText(i18n::t(QStringLiteral("tpe.was_paid")));
    m_wasNotPaid->setText(i18n::t(QStringLiteral("tpe.was_not_paid")));
}

void PayTerminalPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
