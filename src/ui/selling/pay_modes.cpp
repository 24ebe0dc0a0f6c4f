/*
 * Offers the payment modes as a grid of checkable buttons. A click only emits chosen() with the
 * mode's name; which button is checked is decided by the owner, who calls setState() in reply.
 * That call is needed after refused clicks too, since Qt has already flipped the clicked button.
 */
#include "ui/selling/pay_modes.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>

#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

QString modeButtonStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontControl; font-weight: 600; border: @stroke solid @line;"
        " border-radius: @radiusM; background: @surface; color: @ink; min-height: @touchXl;"
        " padding: 0 @space10; }"
        " QPushButton:checked { border-color: @accent; background: @accentSoft; color: "
        "@accentStrong; }"
        " QPushButton:pressed { background: @accentPressed; }"
        " QPushButton:disabled { color: @disabledInk; border-color: @lineSoft; }"
        " QPushButton:checked:disabled { color: @accentFadedInk; border-color: @accentFadedLine; "
        "}"));
}

}  // namespace

PayModes::PayModes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("payModes"));
    auto* modes = new QGridLayout(this);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(theme::kSpace8);
    int index = 0;
    for (std::string_view mode : selling::kPaymentModes) {
        const std::string name(mode);
        QPushButton* button = ui::makeButton(QStringLiteral("mode_") + QString::fromStdString(name),
                                             modeButtonStyle(), this);
        button->setCheckable(true);
        // The buttons do not uncheck one another, and clicking the checked one unchecks it;
        // setState() restores a single check mark.
        button->setAutoExclusive(false);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this,
                [this, name] { emit chosen(QString::fromStdString(name)); });
        // Rows of three: index 4 goes to row 1, column 1.
        modes->addWidget(button, index / 3, index % 3);
        m_modes.emplace_back(name, button);
        ++index;
    }
    retranslate();
}

void PayModes::setState(const std::string& mode, bool locked) {
    for (const auto& [name, button] : m_modes) {
        button->setChecked(name == mode);
        button->setEnabled(!locked);
    }
}

void PayModes::retranslate() {
    for (const auto& [name, button] : m_modes) {
        // The mode's name doubles as the end of its translation key, so a new mode needs a
        // matching "pay." text.
        button->setText(i18n::t(QStringLiteral("pay.") + QString::fromStdString(name)));
    }
}

void PayModes::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
