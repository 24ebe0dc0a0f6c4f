/*
 * Builds the styled widgets the account and device screens are put together from, and turns a
 * caught failure into the text they show. Labels and buttons go through two local helpers, so
 * plain text, touch height and cursor are settled in one place. The style strings name theme
 * tokens such as @ink and pass through theme::sheet before a widget gets them. No state is kept
 * between calls: a screen calls centredCard once, then adds the other pieces to the layout it
 * answers.
 */
#include "ui/account/account_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace account_ui {

namespace {

// Plain text shows a "<b>" in a message as typed; Qt's automatic format could render it as markup.
QLabel* label(const QString& objectName, const QString& style, QWidget* parent) {
    return ui::makeLabel(objectName, style, parent, Qt::PlainText);
}

// The account screens' buttons are large and show a pointing hand.
QPushButton* button(const QString& objectName, const QString& style, QWidget* parent) {
    QPushButton* button = ui::makeButton(objectName, style, parent);
    button->setMinimumHeight(theme::kTouchXl);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Rethrowing is how the type behind an exception_ptr is found, so that the handlers can pick the
// wording. `failure` must hold an exception: rethrow_exception has no defined result for a null
// pointer.
QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ScreenMessage& message) {
        return i18n::t(message.key);
    } catch (...) {
        return i18n::errorText(std::current_exception());
    }
}

// Installs the outer layout on `screen`, which must not have a layout yet. Widgets added to the
// answered layout become children of the card, even when they were created with the screen as
// parent.
QVBoxLayout* centredCard(QWidget* screen, int width) {
    auto* card = new QFrame(screen);
    card->setObjectName(QStringLiteral("card"));
    card->setFixedWidth(width);
    // The #card selector keeps the border and background off the widgets inside; bare properties
    // would reach the card's children too.
    card->setStyleSheet(
        theme::sheet(QStringLiteral("#card { background: @surface; border: @hairline solid "
                                    "@lineSoft; border-radius: @radiusCard; }")));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(theme::kSpace40, theme::kSpace32, theme::kSpace40, theme::kSpace32);
    inside->setSpacing(theme::kSpace14);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    auto* outside = new QVBoxLayout(screen);
    outside->setContentsMargins(theme::kSpace24, theme::kSpace24, theme::kSpace24, theme::kSpace24);
    // One part of the spare height goes above the card and two below: with 300 pixels to spare,
    // 100 are above and 200 below, so it sits a little over the middle.
    outside->addStretch(1);
    outside->addLayout(row);
    outside->addStretch(2);

    // A plain child QWidget doesn't fill its own background by default; with this set it is
    // painted in the palette's Window colour chosen below.
    screen->setAutoFillBackground(true);
    QPalette background = screen->palette();
    background.setColor(QPalette::Window, theme::color(QStringLiteral("canvas")));
    screen->setPalette(background);
    return inside;
}

QLabel* title(const QString& objectName, QWidget* parent) {
    return label(
        objectName,
        theme::sheet(QStringLiteral("font-size: @fontScreenTitle; font-weight: 700; color: @ink;")),
        parent);
}

QLabel* text(const QString& objectName, QWidget* parent) {
    return label(objectName, theme::sheet(QStringLiteral("font-size: @fontLead; color: @body;")),
                 parent);
}

QLabel* caption(const QString& objectName, QWidget* parent) {
    return label(
        objectName,
        theme::sheet(QStringLiteral("font-size: @fontCaption; font-weight: 600; color: @body;")),
        parent);
}

QLabel* errorBox(const QString& objectName, QWidget* parent) {
    QLabel* box = label(
        objectName,
        theme::sheet(QStringLiteral("font-size: @fontBody; color: @error; background: @errorBg;"
                                    " border-radius: @radiusS; padding: @space10 @space14;")),
        parent);
    // Starts hidden because it has no text yet; setBoxText shows it with the first message.
    box->hide();
    return box;
}

// Unlike errorBox this one isn't hidden here, so a screen that shows it only at times must hide it
// itself.
QLabel* warningBox(const QString& objectName, QWidget* parent) {
    return label(
        objectName,
        theme::sheet(QStringLiteral("font-size: @fontBody; color: @pending; background: @pendingBg;"
                                    " border-radius: @radiusS; padding: @space10 @space14;")),
        parent);
}

// Text and visibility change together, so an empty text never leaves a bare coloured strip in the
// card.
void setBoxText(QLabel* box, const QString& text) {
    box->setText(text);
    box->setVisible(!text.isEmpty());
}

QLineEdit* field(const QString& objectName, QWidget* parent) {
    QLineEdit* edit = ui::makeField(
        objectName,
        theme::sheet(QStringLiteral("QLineEdit { font-size: @fontControl; border: @hairline solid "
                                    "@line; border-radius: @radiusS; padding: 0 @space12;"
                                    " background: @surface; }"
                                    "QLineEdit:focus { border: @stroke solid @accent; }")),
        parent);
    edit->setMinimumHeight(theme::kTouchL);
    return edit;
}

// The disabled look needs its own rule: without it the button would keep the plain @accent
// background while it can't be pressed.
QPushButton* primaryButton(const QString& objectName, QWidget* parent) {
    return button(
        objectName,
        theme::sheet(QStringLiteral(
            "QPushButton { font-size: @fontControl; font-weight: 600; color: @onAccent;"
            " background: @accent; border: none; border-radius: @radiusM; padding: 0 @space24; }"
            "QPushButton:pressed { background: @accentStrong; }"
            "QPushButton:disabled { background: @accentFaded; }")),
        parent);
}

QPushButton* secondaryButton(const QString& objectName, QWidget* parent) {
    return button(objectName,
                  theme::sheet(QStringLiteral(
                      "QPushButton { font-size: @fontControl; color: @ink; background: @raised;"
                      " border: @stroke solid @line; border-radius: @radiusM; padding: 0 @space20;"
                      " text-align: left; }"
                      "QPushButton:pressed { background: @pressed; }"
                      "QPushButton:disabled { color: @disabledInk; }")),
                  parent);
}

QPushButton* dangerButton(const QString& objectName, QWidget* parent) {
    return button(
        objectName,
        theme::sheet(QStringLiteral(
            "QPushButton { font-size: @fontControl; font-weight: 600; color: @onAccent;"
            " background: @danger; border: none; border-radius: @radiusM; padding: 0 @space24; }"
            "QPushButton:pressed { background: @dangerPressed; }"
            "QPushButton:disabled { background: @dangerFaded; }")),
        parent);
}

QPushButton* linkButton(const QString& objectName, QWidget* parent) {
    QPushButton* link =
        button(objectName,
               theme::sheet(QStringLiteral(
                   "QPushButton { font-size: @fontBody; color: @accent; background: transparent;"
                   " border: none; text-decoration: underline; padding: 0 @space4; }"
                   "QPushButton:pressed { color: @accentStrong; }")),
               parent);
    // Replaces the minimum height that button() has just set, so it must come after that call.
    link->setMinimumHeight(theme::kTouchTarget);
    link->setFlat(true);
    return link;
}

}  // namespace account_ui
