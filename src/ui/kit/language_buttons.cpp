/*
 * Shows one button per language and saves the one pressed in the configuration. A press goes
 * through the runner to choose(), which awaits the engine's update. refresh() marks the button
 * whose code equals the saved language and disables the whole row while the runner is busy; it
 * runs on engine changes and when the busy flag turns.
 */
#include "ui/kit/language_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "engine/engine.h"
#include "i18n/i18n.h"
#include "i18n/languages.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/theme.h"

LanguageButtons::LanguageButtons(Engine& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("languageButtons"));
    setAccessibleName(i18n::t(QStringLiteral("settings.language")));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::kSpace8);
    for (const i18n::Language& language : i18n::languages()) {
        auto* button = new QPushButton(language.label, this);
        button->setObjectName(QStringLiteral("language_") + language.code);
        button->setCheckable(true);
        // refresh() sets every mark itself. In an exclusive group Qt refuses to uncheck the
        // checked button, so an old mark would stay when the saved code matches no button.
        button->setAutoExclusive(false);
        button->setMinimumHeight(theme::kFieldHeight);
        button->setCursor(Qt::PointingHandCursor);
        // Each name is written in its own direction, whatever the interface's.
        button->setLayoutDirection(language.direction);
        button->setStyleSheet(
            theme::sheet(QStringLiteral("QPushButton { font-size: @fontCaption; border: @hairline "
                                        "solid @line; border-radius: @radiusPill;"
                                        " background: @surface; padding: 0 @space18; }"
                                        "QPushButton:checked { border: @stroke solid @accent; "
                                        "background: @accentSoft; color: @accentStrong;"
                                        " font-weight: 600; }"
                                        "QPushButton:pressed { background: @accentPressed; }")));
        const QString code = language.code;
        connect(button, &QPushButton::clicked, this, [this, code] {
            // The click has already toggled the button. Without this, pressing the current
            // language would leave it unmarked, as the return below changes nothing.
            refresh();  // the mark follows the saved choice, not the press
            if (m_engine.state().config.lang == code.toStdString()) return;
            // The pointer and the code are passed as parameters, so choose() keeps its own copies
            // in its coroutine frame.
            m_runner->run([self = QPointer<LanguageButtons>(this), code] { return choose(self, code); });
        });
        row->addWidget(button);
        m_buttons.append({code, button});
    }
    row->addStretch(1);
    connect(&m_engine, &Engine::changed, this, &LanguageButtons::refresh);
    connect(m_runner, &ActionRunner::busyChanged, this, &LanguageButtons::refresh);
    refresh();
}

QPushButton* LanguageButtons::button(const QString& code) const {
    for (const auto& [known, button] : m_buttons) {
        if (known == code) return button;
    }
    return nullptr;
}

QCoro::Task<void> LanguageButtons::choose(QPointer<LanguageButtons> self, QString code) {
    if (!self) co_return;
    std::function<void(Config&)> change = [lang = code.toStdString()](Config& config) {
        config.lang = lang;
    };
    // Nothing of the widget is used once the await begins, so it may be destroyed while the saving
    // runs.
    auto saving = self->m_engine.updateConfig(std::move(change));
    co_await std::move(saving);
}

void LanguageButtons::refresh() {
    const QString current = QString::fromStdString(m_engine.state().config.lang);
    // Read again here so that the name follows the language in use.
    setAccessibleName(i18n::t(QStringLiteral("settings.language")));
    for (const auto& [code, button] : m_buttons) {
        // setChecked() does not emit clicked(), so marking a button never starts a save.
        button->setChecked(code == current);
        button->setEnabled(!m_runner->busy());
    }
}
