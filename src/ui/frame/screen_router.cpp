/*
 * Keeps the window on the screen that screenFor() derives from the engine's state. Every engine
 * change runs update(), which applies a changed language first and then, if another screen is
 * wanted, builds it, shows it and disposes of the old one. Screens come from registered builders,
 * with a wait screen or a placeholder where there is none. A hold delays the change of screen but
 * not that of language.
 */
#include "ui/frame/screen_router.h"

#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/app_log.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/frame/main_window.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

// Looks the text up at each call, so a placeholder that refreshes gets it in the current language.
QString titleOf(Screen screen) {
    switch (screen) {
        case Screen::Wait:
            return i18n::t(QStringLiteral("wait"));
        case Screen::LocalData:
            return i18n::t(QStringLiteral("local_data.title"));
        case Screen::SignIn:
            return i18n::t(QStringLiteral("login.enter"));
        case Screen::Revoked:
            return i18n::t(QStringLiteral("revoked.title"));
        case Screen::Registration:
            return i18n::t(QStringLiteral("device.title"));
        case Screen::Lock:
            return i18n::t(QStringLiteral("lock.who"));
        case Screen::Main:
            return i18n::t(QStringLiteral("nav.vender"));
    }
    return {};
}

}  // namespace

QWidget* makePlaceholderScreen(Screen screen, Engine& engine) {
    auto* widget = new QWidget;
    widget->setObjectName(QString::fromLatin1(screenName(screen)));
    auto* layout = new QVBoxLayout(widget);
    layout->addStretch();
    auto* title = new QLabel(widget);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont font = title->font();
    font.setPointSize(20);
    title->setFont(font);
    layout->addWidget(title);
    auto* detail = new QLabel(widget);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setStyleSheet(theme::sheet(QStringLiteral("color: @subtle;")));
    layout->addWidget(detail);
    layout->addStretch();

    QPointer<QWidget> guard(widget);
    Engine* source = &engine;
    auto refresh = [guard, title, detail, screen, source] {
        if (!guard) return;
        title->setText(titleOf(screen));
        const auto& error = source->state().storeError;
        // The error is optional and is read only when set. Every other screen gets an empty
        // detail, which the next statement hides.
        detail->setText(screen == Screen::LocalData && error ? QString::fromStdString(*error)
                                                             : QString());
        detail->setVisible(!detail->text().isEmpty());
    };
    // With the widget as context the connection ends when the widget is destroyed. The engine is
    // held by plain pointer and has to outlive it.
    QObject::connect(&engine, &Engine::changed, widget, refresh);
    refresh();
    return widget;
}

// Takes over the screen the window already shows, so that update() can keep it if it is the wanted
// one, or remove it like any other.
ScreenRouter::ScreenRouter(Engine& engine, MainWindow& window, QObject* parent)
    : QObject(parent), m_engine(engine), m_window(window), m_screen(window.currentScreen()) {
    connect(&engine, &Engine::changed, this, &ScreenRouter::update);
    update();
}

void ScreenRouter::setBuilder(Screen screen, Builder builder) {
    // The constructor has already run update() by now, so a builder counts from the next time its
    // screen is built; one already showing is not rebuilt.
    m_builders[screen] = std::move(builder);
}

QWidget* ScreenRouter::build(Screen screen) {
    auto found = m_builders.find(screen);
    // A builder registered as an empty function counts as none.
    if (found != m_builders.end() && found->second) return found->second(m_engine);
    if (screen == Screen::Wait) return makeWaitScreen();
    return makePlaceholderScreen(screen, m_engine);
}

void ScreenRouter::setHeld(bool held) {
    if (m_held == held) return;
    m_held = held;
    // Changes of state during the hold were not followed, so the release catches up with the
    // latest one; screens wanted in between are never built.
    if (!held) update();
}

void ScreenRouter::update() {
    const EngineState& state = m_engine.state();
    // Done before the screen is built, so that its texts start in the new language, and only on a
    // change, as update() runs at every engine change.
    if (state.config.lang != m_lang) {
        m_lang = state.config.lang;
        const QString lang = QString::fromStdString(m_lang);
        ui::applyLanguage(lang);  // texts and the writing direction of every window
        m_window.setLocale(i18n::localeOf(lang));
    }

    // A hold needs a screen to hold: without one the first is still built.
    if (m_held && m_screen) return;
    const Screen wanted = screenFor(state);
    if (wanted == m_current && m_screen) return;
    QWidget* next = build(wanted);
    // A QPointer, so that a screen already deleted by the time of the cleanup below is skipped.
    QPointer<QWidget> previous = m_screen;
    m_window.setScreen(next);
    m_screen = next;
    m_current = wanted;
    app_log::screen(screenName(wanted));
    if (previous && previous != next) {
        // The new screen is in place before the old one leaves. removeWidget() does not delete it,
        // and deleteLater() waits because the change may have started in a click on that very
        // screen.
        m_window.screens()->removeWidget(previous);
        previous->deleteLater();
    }
}
