#pragma once
// Pieces shared by the account and device screens (sign-in, device
// registration, deactivated device): a centred white card on the grey
// background, and the look of their titles, texts, fields and buttons.

#include <QString>
#include <exception>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace account_ui {

// A failure a screen reports with a message key of its own.
struct ScreenMessage {
    QString key;
};

// The text of a failure: a ScreenMessage's key in the current language,
// anything else through the shared error text rule.
QString failureText(std::exception_ptr failure);

// Puts a card of `width` pixels in the middle of `screen` (grey background);
// answers the card's layout.
QVBoxLayout* centredCard(QWidget* screen, int width);

QLabel* title(const QString& objectName, QWidget* parent);
QLabel* text(const QString& objectName, QWidget* parent);
QLabel* caption(const QString& objectName, QWidget* parent);
// Red on pale red; hidden while empty.
QLabel* errorBox(const QString& objectName, QWidget* parent);
// Amber on pale amber.
QLabel* warningBox(const QString& objectName, QWidget* parent);
void setBoxText(QLabel* box, const QString& text);

QLineEdit* field(const QString& objectName, QWidget* parent);
QPushButton* primaryButton(const QString& objectName, QWidget* parent);
QPushButton* secondaryButton(const QString& objectName, QWidget* parent);
QPushButton* dangerButton(const QString& objectName, QWidget* parent);
// A flat button that reads like a link.
QPushButton* linkButton(const QString& objectName, QWidget* parent);

}  // namespace account_ui
