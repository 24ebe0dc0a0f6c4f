/*
 * Puts the language buttons in a card and looks after the card's title, which is set again on each
 * LanguageChange event; the engine goes straight to LanguageButtons and is not kept here.
 */
#include "ui/settings/language_settings_section.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "ui/kit/language_buttons.h"
#include "ui/settings/settings_widgets.h"

LanguageSettingsSection::LanguageSettingsSection(Engine& engine, QWidget* parent) : QFrame(parent) {
    QVBoxLayout* layout = settings_ui::sectionCard(this, "settingsLanguage", &m_title);
    m_languages = new LanguageButtons(engine, this);
    layout->addWidget(m_languages);
    retranslate();
}

void LanguageSettingsSection::retranslate() {
    m_title->setText(i18n::t(QStringLiteral("settings.language")));
}

void LanguageSettingsSection::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QFrame::changeEvent(event);
}
