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
    card->setStyleSheet(QStringLiteral(
        "#card { background: #ffffff; border: 1px solid #e5e7eb; border-radius: 16px; }"));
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
    background.setColor(QPalette::Window, QColor(0xf3, 0xf4, 0xf6));
    screen->setPalette(background);
    return inside;
}

QLabel* title(QWidget* parent, const QString& objectName) {
    return label(parent, objectName, QStringLiteral("font-size: 28px; font-weight: 700; color: #111827;"));
}

QLabel* text(QWidget* parent, const QString& objectName) {
    return label(parent, objectName, QStringLiteral("font-size: 17px; color: #374151;"));
}

QLabel* caption(QWidget* parent, const QString& objectName) {
    return label(parent, objectName, QStringLiteral("font-size: 15px; font-weight: 600; color: #374151;"));
}

QLabel* errorBox(QWidget* parent, const QString& objectName) {
    QLabel* box = label(parent, objectName,
                        QStringLiteral("font-size: 16px; color: #b91c1c; background: #fee2e2;"
                                       " border-radius: 10px; padding: 10px 14px;"));
    box->hide();
    return box;
}

QLabel* warningBox(QWidget* parent, const QString& objectName) {
    return label(parent, objectName,
                 QStringLiteral("font-size: 16px; color: #92400e; background: #fef3c7;"
                                " border-radius: 10px; padding: 10px 14px;"));
}

void setBoxText(QLabel* box, const QString& text) {
    box->setText(text);
    box->setVisible(!text.isEmpty());
}

QLineEdit* field(QWidget* parent, const QString& objectName) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMinimumHeight(theme::kTouchTarget + 4);
    edit->setStyleSheet(QStringLiteral(
        "QLineEdit { font-size: 18px; border: 1px solid #d1d5db; border-radius: 10px; padding: 0 12px;"
        " background: #ffffff; }"
        "QLineEdit:focus { border: 2px solid #2563eb; }"));
    return edit;
}

QPushButton* primaryButton(QWidget* parent, const QString& objectName) {
    return button(parent, objectName,
                  QStringLiteral("QPushButton { font-size: 18px; font-weight: 600; color: #ffffff;"
                                 " background: #2563eb; border: none; border-radius: 12px; padding: 0 24px; }"
                                 "QPushButton:pressed { background: #1d4ed8; }"
                                 "QPushButton:disabled { background: #93c5fd; }"));
}

QPushButton* secondaryButton(QWidget* parent, const QString& objectName) {
    return button(parent, objectName,
                  QStringLiteral("QPushButton { font-size: 18px; color: #111827; background: #f9fafb;"
                                 " border: 2px solid #d1d5db; border-radius: 12px; padding: 0 20px;"
                                 " text-align: left; }"
                                 "QPushButton:pressed { background: #e5e7eb; }"
                                 "QPushButton:disabled { color: #9ca3af; }"));
}

QPushButton* dangerButton(QWidget* parent, const QString& objectName) {
    return button(parent, objectName,
                  QStringLiteral("QPushButton { font-size: 18px; font-weight: 600; color: #ffffff;"
                                 " background: #dc2626; border: none; border-radius: 12px; padding: 0 24px; }"
                                 "QPushButton:pressed { background: #b91c1c; }"
                                 "QPushButton:disabled { background: #fca5a5; }"));
}

QPushButton* linkButton(QWidget* parent, const QString& objectName) {
    QPushButton* link = button(parent, objectName,
                               QStringLiteral("QPushButton { font-size: 16px; color: #2563eb; background: transparent;"
                                              " border: none; text-decoration: underline; padding: 0 4px; }"
                                              "QPushButton:pressed { color: #1d4ed8; }"));
    link->setMinimumHeight(theme::kTouchTarget);
    link->setFlat(true);
    return link;
}

}  // namespace account_ui
