#pragma once
// Shows in the main window the screen the engine's state asks for, and keeps
// the window's language and writing direction on the configured language.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

#include "engine/engine_state.h"

class Engine;
class MainWindow;
class QWidget;

class ScreenRouter : public QObject {
    Q_OBJECT
public:
    // Makes the widget of one screen; the window takes it over.
    using Builder = std::function<QWidget*(Engine&)>;

    ScreenRouter(Engine& engine, MainWindow& window, QObject* parent = nullptr);

    // Uses `builder` for `screen` from now on (screens without one show a
    // placeholder). Takes effect the next time that screen is shown.
    void setBuilder(Screen screen, Builder builder);

    Screen current() const { return m_current; }

    // Brings the window in line with the engine's state; runs on every change.
    void update();

    // While held, the screen in front stays whatever the state asks for (a
    // screen showing work it still finishes, such as the catalogue download
    // after registration); the language still follows. Releasing brings the
    // window in line again.
    void setHeld(bool held);
    bool held() const { return m_held; }

private:
    QWidget* build(Screen screen);

    Engine& m_engine;
    MainWindow& m_window;
    std::map<Screen, Builder> m_builders;
    Screen m_current = Screen::Wait;
    QPointer<QWidget> m_screen;
    std::string m_lang;
    bool m_held = false;
};

// A plain screen naming where the till is, for screens not built yet.
QWidget* makePlaceholderScreen(Screen screen, Engine& engine);
