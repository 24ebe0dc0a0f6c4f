#pragma once
// Applying the interface language to the running application: the texts'
// language and the writing direction of every window, at once, without a restart.

#include <QObject>
#include <QString>

#include "i18n/i18n.h"

class QWidget;

namespace ui {

// Sets the current message language and the application's layout direction
// (right to left for Arabic). Every widget receives a LanguageChange event so
// that screens can re-read their texts; languageNotifier() signals it too.
// Saving the choice in the configuration is the engine's job.
void applyLanguage(const QString& code);

// Emits languageChanged(code) after applyLanguage().
class LanguageNotifier : public QObject {
    Q_OBJECT
signals:
    void languageChanged(const QString& code);
};
LanguageNotifier* languageNotifier();

// Keeps `widget` left to right whatever the interface language: amounts,
// numbers, codes, e-mail and server addresses, keypad displays. The widget no
// longer follows the application's direction.
void keepLeftToRight(QWidget* widget);

// The texts' left-to-right run (an amount, a code inside a sentence), kept
// with the messages so that texts made below the screens use the same one.
using i18n::leftToRightRun;

}  // namespace ui
