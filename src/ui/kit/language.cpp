#include "ui/kit/language.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "i18n/i18n.h"
#include "i18n/languages.h"

namespace ui {

LanguageNotifier* languageNotifier() {
    static LanguageNotifier notifier;
    return &notifier;
}

void applyLanguage(const QString& code) {
    i18n::setCurrentLanguage(code);
    const QString current = i18n::currentLanguage();
    // Sends LayoutDirectionChange to every widget that follows the application.
    QGuiApplication::setLayoutDirection(i18n::direction(current));
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A widget passes LanguageChange on to its children: windows are enough.
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(window, &change);
        }
    }
    emit languageNotifier()->languageChanged(current);
}

void keepLeftToRight(QWidget* widget) {
    if (!widget) return;
    // An explicit direction marks the widget (WA_SetLayoutDirection) so that
    // later application-wide changes pass it by.
    widget->setLayoutDirection(Qt::LeftToRight);
}

}  // namespace ui
