/*
 * Keeps the till's screens in a stack and brings the window forward on request. The constructor
 * puts the wait screen in first, so there is a current screen from the start. setScreen() adds a
 * widget only the first time it sees it; earlier screens stay alive in the stack and can be shown
 * again.
 */
#include "ui/frame/main_window.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app_info.h"
#include "i18n/i18n.h"
#include "ui/kit/theme.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), m_screens(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromUtf8(app_info::kWindowTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quelvo-zereraz.svg")));
    resize(theme::kWindowWidth, theme::kWindowHeight);
    setMinimumSize(theme::kSmallestWidth, theme::kSmallestHeight);
    setCentralWidget(m_screens);
    setScreen(makeWaitScreen());
}

void MainWindow::setScreen(QWidget* screen) {
    if (m_screens->indexOf(screen) < 0) {
        m_screens->addWidget(screen);
    }
    m_screens->setCurrentWidget(screen);
}

QWidget* MainWindow::currentScreen() const { return m_screens->currentWidget(); }

void MainWindow::bringToFront() {
    if (isMinimized()) {
        // Clears only the minimised flag, so a window that was maximised before comes back
        // maximised: minimised plus maximised becomes maximised plus active.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    if (!isVisible()) {
        show();
    }
    raise();
    activateWindow();
}

QWidget* makeWaitScreen(QWidget* parent) {
    auto* screen = new QWidget(parent);
    screen->setObjectName(QStringLiteral("wait"));
    auto* layout = new QVBoxLayout(screen);
    auto* label = new QLabel(i18n::t(QStringLiteral("wait")), screen);
    label->setObjectName(QStringLiteral("waitText"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(18);
    label->setFont(font);
    layout->addWidget(label, 0, Qt::AlignCenter);
    return screen;
}
