// The panel in a build without a web view, compiled into a small program of
// its own so that this road keeps building beside the web view: no window
// can be made, so abrir_panel hands every panel address to the user's
// browser, and forgetting the device has nothing of the panel's to remove.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "host/command_table.h"
#include "host/system_host.h"
#include "run_task.h"
#include "ui/panel/panel_setup.h"

namespace {

TEST(PanelWithoutWebView, EveryAddressGoesToTheBrowser) {
    EXPECT_FALSE(DesktopPanelWindows::hasWebView());
    QTemporaryDir data;
    QList<QUrl> browsed;
    bool works = true;
    std::unique_ptr<DesktopPanelWindows> windows =
        makePanelWindows(PanelSetup{data.path(), data.path(), [&](const QUrl& url) {
                                        browsed << url;
                                        return works;
                                    }});
    host::SystemHost system;
    system.setPanelWindows(windows.get());
    host::CommandTable table(system);

    const std::string pos = "https://app.quelvo.com/seller/pos";
    const std::string team = "https://app.quelvo.com/seller/equipo";
    EXPECT_EQ(test::runTask(table.call("abrir_panel", Json{{"url", pos}})), Json(nullptr));
    EXPECT_EQ(test::runTask(table.call("abrir_panel", Json{{"url", team}})), Json(nullptr));
    EXPECT_EQ(browsed, (QList<QUrl>{QUrl(QString::fromStdString(pos)), QUrl(QString::fromStdString(team))}));
    EXPECT_EQ(DesktopPanelWindows::find(), nullptr);

    // The address is checked before any browser sees it.
    EXPECT_THROW(test::runTask(table.call("abrir_panel", Json{{"url", "http://evil.example/seller/pos"}})),
                 host::HostError);
    EXPECT_EQ(browsed.size(), 2);

    works = false;
    try {
        test::runTask(table.call("abrir_panel", Json{{"url", pos}}));
        ADD_FAILURE() << "a browser that did not open is a failure";
    } catch (const host::HostError& error) {
        EXPECT_STREQ(error.what(), "No se ha podido abrir el navegador del sistema");
    }

    system.forgetPanelData();
    EXPECT_TRUE(QDir(data.path()).exists()) << "the data folder itself stays";
}

}  // namespace
