#pragma once
// The PIN side of the screens where a person proves who they are (the lock
// screen, a manager authorising a discount): a prompt, a masked keypad and the
// error box under it, in one column.

class Keypad;
class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

namespace ui {

struct PinEntry {
    QVBoxLayout* column;
    QLabel* prompt;  // named <name>Prompt
    Keypad* keypad;  // masked, as long as the longest PIN, submitted with "ok"
    QLabel* error;   // named <name>Error
};

// A full screen and a dialog differ in the prompt's type, the keypad's width
// and the spacing.
PinEntry pinEntry(QWidget* parent, const QString& name, const QString& promptStyle, int keypadWidth,
                  int spacing);

}  // namespace ui
