// The panel window as the program makes it, through abrir_panel: one top-level
// window labelled "panel" with its title and sizes, found again by its label,
// brought back from the task bar without reloading, moved to another section
// in place; and the system browser when no window can be made. The web view
// is replaced by a plain widget with the same `url` property.

#include <gtest/gtest.h>

#include <QApplication>
#include <QUrl>
#include <QWidget>

#include "host/command_table.h"
#include "host/system_host.h"
#include "run_task.h"
#include "ui/frame/panel_windows.h"

namespace {

class StandInView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
public:
    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url) {
        m_url = url;
        ++loads;
    }
    int loads = 0;

private:
    QUrl m_url;
};

QList<QWidget*> panels() {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("panel") && widget->isVisible()) found << widget;
    }
    return found;
}

class PanelWindowsTest : public ::testing::Test {
protected:
    PanelWindowsTest()
        : windows([] { return new StandInView; },
                  [this](const QUrl& url) {
                      browsed << url;
                      return browserWorks;
                  }),
          table(system) {
        system.setPanelWindows(&windows);
    }
    ~PanelWindowsTest() override {
        for (QWidget* panel : panels()) panel->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void open(const QString& url) {
        Json args = Json::object();
        args["url"] = url.toStdString();
        test::runTask(table.call("abrir_panel", args));
    }
    StandInView* panel() {
        const QList<QWidget*> found = panels();
        EXPECT_EQ(found.size(), 1);
        return found.isEmpty() ? nullptr : qobject_cast<StandInView*>(found.first());
    }

    QList<QUrl> browsed;
    bool browserWorks = true;
    DesktopPanelWindows windows;
    host::SystemHost system;
    host::CommandTable table;
};

const QString kPos = QStringLiteral("http://localhost:5173/seller/pos");
const QString kTeam = QStringLiteral("http://localhost:5173/seller/equipo");

TEST_F(PanelWindowsTest, OneWindowLabelledPanelReusedForEverySection) {
    open(kPos);
    StandInView* first = panel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QString::fromUtf8("Quelvo \u00B7 Panel"));
    EXPECT_EQ(first->size(), QSize(1366, 800));
    EXPECT_EQ(first->minimumSize(), QSize(1024, 640));
    EXPECT_FALSE(first->testAttribute(Qt::WA_QuitOnClose)) << "closing the till's window ends the program";
    EXPECT_EQ(first->url(), QUrl(kPos));
    EXPECT_TRUE(browsed.isEmpty());

    // The same address from the task bar: restored, not reloaded.
    first->showMinimized();
    ASSERT_TRUE(first->isMinimized());
    const int loads = first->loads;
    open(kPos);
    EXPECT_EQ(panel(), first);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(first->loads, loads);

    // Another section: the same window goes there.
    open(kTeam);
    EXPECT_EQ(panel(), first);
    EXPECT_EQ(first->url(), QUrl(kTeam));
    EXPECT_EQ(first->loads, loads + 1);

    // Closed, it is made again.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open(kPos);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->url(), QUrl(kPos));
}

TEST(PanelWindowsBrowser, WithoutAWebViewTheBrowserOpensTheAddress) {
    QList<QUrl> browsed;
    bool works = true;
    DesktopPanelWindows windows([]() -> QWidget* { return nullptr; },
                                [&](const QUrl& url) {
                                    browsed << url;
                                    return works;
                                });
    host::SystemHost system;
    system.setPanelWindows(&windows);
    host::CommandTable table(system);
    Json args = Json::object();
    args["url"] = kPos.toStdString();
    EXPECT_EQ(test::runTask(table.call("abrir_panel", args)), Json(nullptr));
    EXPECT_EQ(browsed, QList<QUrl>{QUrl(kPos)});
    EXPECT_TRUE(panels().isEmpty());

    works = false;
    try {
        test::runTask(table.call("abrir_panel", args));
        ADD_FAILURE() << "a browser that did not open is a failure";
    } catch (const host::HostError& error) {
        EXPECT_STREQ(error.what(), "No se ha podido abrir el navegador del sistema");
    }
}

}  // namespace

#include "panel_windows_test.moc"
