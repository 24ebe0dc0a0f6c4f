#pragma once
// The one window of the till ("main"). It hosts a stack of screens; which one
// shows is decided by the engine's state (screen routing).

#include <QMainWindow>

class QStackedWidget;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Shows `screen` as the current screen; the window takes ownership.
    void setScreen(QWidget* screen);
    QWidget* currentScreen() const;
    QStackedWidget* screens() const { return m_screens; }

public slots:
    // A second start of the program asked for the window: restore it when
    // minimised and give it the focus. Nothing changes when it is already in front.
    void bringToFront();

private:
    QStackedWidget* m_screens;
};

// The centred "wait" text, in the configured language, shown while the till starts.
QWidget* makeWaitScreen(QWidget* parent = nullptr);
