#pragma once
// Pieces shared by the sections of the settings overlay: each section is a
// card with its heading, and their captions, buttons and two-way choices
// look alike.

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace settings_ui {

// Makes `card` one of the overlay's sections under `name` (its style sheet
// selects it by that name); answers its layout, which starts with the
// heading `<name>Title` when `heading` is given.
QVBoxLayout* sectionCard(QFrame* card, const char* name, QLabel** heading);

QLabel* label(const QString& name, const QString& style, QWidget* parent);
// The overlay's buttons show a pointing hand.
QPushButton* button(const QString& name, const QString& style, QWidget* parent);
// A checkable button, one of a row of choices.
QPushButton* choice(const QString& name, QWidget* parent);
// The small bold caption above a field.
QString captionStyle();

}  // namespace settings_ui
