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
#include "ui/kit/theme.h"

namespace account_ui {

namespace {

QLabel* label(QWidget* parent, const QString& objectName, const QString& style) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QPushButton* button(QWidget* parent, const QString& objectName, const QString& style) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(56);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

}  // namespace

QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ScreenMessage& message) {
        return i18n::t(message.key);
    } catch (...) {
        return i18n::errorText(std::current_exception());
    }
}

QVBoxLayout* centredCard(QWidget* screen, int width) {
    auto* card = new QFrame(screen);
    card->setObjectName(QStringLiteral("card"));
    card->setFixedWidth(width);
    card->setStyleSheet(
        theme::sheet(QStringLiteral("#card { background: @surface; border: @hairline solid "
                                    "@lineSoft; border-radius: @radiusCard; }")));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(40, 32, 40, 32);
    inside->setSpacing(14);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    auto* outside = new QVBoxLayout(screen);
    outside->setContentsMargins(24, 24, 24, 24);
    outside->addStretch(1);
    outside->addLayout(row);
    outside->addStretch(2);

    screen->setAutoFillBackground(true);
    QPalette background = screen->palette();
    background.setColor(QPalette::Window, theme::color(QStringLiteral("canvas")));
    screen->setPalette(background);
    return inside;
}

QLabel* title(QWidget* parent, const QString& objectName) {
    return label(parent, objectName,
                 theme::sheet(QStringLiteral(
                     "font-size: @fontScreenTitle; font-weight: 700; color: @ink;")));
}

QLabel* text(QWidget* parent, const QString& objectName) {
    return label(parent, objectName,
                 theme::sheet(QStringLiteral("font-size: @fontLead; color: @body;")));
}

QLabel* caption(QWidget* parent, const QString& objectName) {
    return label(
        parent, objectName,
        theme::sheet(QStringLiteral("font-size: @fontCaption; font-weight: 600; color: @body;")));
}

QLabel* errorBox(QWidget* parent, const QString& objectName) {
    QLabel* box = label(
        parent, objectName,
        theme::sheet(QStringLiteral("font-size: @fontBody; color: @error; background: @errorBg;"
                                    " border-radius: @radiusS; padding: @space10 @space14;")));
    box->hide();
    return box;
}

QLabel* warningBox(QWidget* parent, const QString& objectName) {
    return label(
        parent, objectName,
        theme::sheet(QStringLiteral("font-size: @fontBody; color: @pending; background: @pendingBg;"
                                    " border-radius: @radiusS; padding: @space10 @space14;")));
}

void setBoxText(QLabel* box, const QString& text) {
    box->setText(text);
    box->setVisible(!text.isEmpty());
}

QLineEdit* field(QWidget* parent, const QString& objectName) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMinimumHeight(theme::kTouchTarget + 4);
    edit->setStyleSheet(
        theme::sheet(QStringLiteral("QLineEdit { font-size: @fontControl; border: @hairline solid "
                                    "@line; border-radius: @radiusS; padding: 0 @space12;"
                                    " background: @surface; }"
                                    "QLineEdit:focus { border: @stroke solid @accent; }")));
    return edit;
}

QPushButton* primaryButton(QWidget* parent, const QString& objectName) {
    return button(
        parent, objectName,
        theme::sheet(QStringLiteral(
            "QPushButton { font-size: @fontControl; font-weight: 600; color: @surface;"
            " background: @accent; border: none; border-radius: @radiusM; padding: 0 @space24; }"
            "QPushButton:pressed { background: @accentStrong; }"
            "QPushButton:disabled { background: @accentFaded; }")));
}

QPushButton* secondaryButton(QWidget* parent, const QString& objectName) {
    return button(parent, objectName,
                  theme::sheet(QStringLiteral(
                      "QPushButton { font-size: @fontControl; color: @ink; background: @raised;"
                      " border: @stroke solid @line; border-radius: @radiusM; padding: 0 @space20;"
                      " text-align: left; }"
                      "QPushButton:pressed { background: @pressed; }"
                      "QPushButton:disabled { color: @disabledInk; }")));
}

QPushButton* dangerButton(QWidget* parent, const QString& objectName) {
    return button(
        parent, objectName,
        theme::sheet(QStringLiteral(
            "QPushButton { font-size: @fontControl; font-weight: 600; color: @surface;"
            " background: @danger; border: none; border-radius: @radiusM; padding: 0 @space24; }"
            "QPushButton:pressed { background: @dangerPressed; }"
            "QPushButton:disabled { background: @dangerFaded; }")));
}

QPushButton* linkButton(QWidget* parent, const QString& objectName) {
    QPushButton* link =
        button(parent, objectName,
               theme::sheet(QStringLiteral(
                   "QPushButton { font-size: @fontBody; color: @accent; background: transparent;"
                   " border: none; text-decoration: underline; padding: 0 @space4; }"
                   "QPushButton:pressed { color: @accentStrong; }")));
    link->setMinimumHeight(theme::kTouchTarget);
    link->setFlat(true);
    return link;
}

}  // namespace account_ui
