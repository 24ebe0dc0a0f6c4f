/*
 * Assembles the prompt, keypad and error label of a PIN form. The widgets belong to `parent`, but
 * the column is in no layout yet: the caller adds it to one, fills in the prompt and decides when
 * the error shows.
 */
#include "ui/kit/pin_entry.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>

#include "operators/pin_records.h"
#include "i18n/i18n.h"
#include "ui/kit/keypad.h"
#include "ui/kit/layouts.h"
#include "ui/kit/modal.h"

namespace ui {

PinEntry pinEntry(QWidget* parent, const QString& name, const QString& promptStyle, int keypadWidth,
                  int spacing) {
    PinEntry entry{};
    entry.column = new QVBoxLayout();
    entry.column->setSpacing(spacing);
    // A `name` of "lock" gives the labels "lockPrompt" and "lockError".
    entry.prompt = makeLabel(name + QStringLiteral("Prompt"), promptStyle, parent);
    entry.column->addWidget(entry.prompt);
    entry.keypad = new Keypad(parent);
    entry.keypad->setMasked(true);
    entry.keypad->setMaxLength(pins::kMaxPinLength);
    entry.keypad->setOkText(i18n::t(QStringLiteral("ok")));
    entry.keypad->setMinimumWidth(keypadWidth);
    // The stretch gives spare height to the keypad.
    entry.column->addWidget(entry.keypad, 1);
    entry.error = makeLabel(name + QStringLiteral("Error"), modal_style::error(), parent);
    entry.column->addWidget(entry.error);
    return entry;
}

}  // namespace ui
