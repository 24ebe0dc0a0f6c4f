// abrir_panel through the command table and this computer's host, with the
// panel window replaced by a fake that records what was done to it: refused
// addresses never touch a window, the same page is only brought forward,
// another page is loaded in the same window.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/command_table.h"
#include "host/host_error.h"
#include "host/panel_window.h"
#include "host/system_host.h"
#include "run_task.h"

namespace {

class FakePanelWindows : public host::PanelWindows {
public:
    bool exists() override { return open.has_value(); }
    QUrl currentUrl() override { return *open; }
    void navigate(const QUrl& url) override {
        done.push_back("navigate " + url.toString(QUrl::FullyEncoded).toStdString());
        if (navigateFails) throw host::HostError("navigation refused");
        open = url;
    }
    bool minimized() override { return isMinimized; }
    void restore() override {
        done.push_back("restore");
        if (restoreFails) throw host::HostError("restore refused");
        isMinimized = false;
    }
    void focus() override {
        done.push_back("focus");
        if (focusFails) throw host::HostError("focus refused");
    }
    bool create(const QUrl& url) override {
        done.push_back("create " + url.toString(QUrl::FullyEncoded).toStdString());
        if (!canCreate) return false;
        open = url;
        return true;
    }
    void openInBrowser(const QUrl& url) override {
        done.push_back("browser " + url.toString(QUrl::FullyEncoded).toStdString());
        if (browserFails) throw host::HostError("no browser");
    }

    std::optional<QUrl> open;
    bool isMinimized = false;
    bool canCreate = true;
    bool navigateFails = false;
    bool restoreFails = false;
    bool focusFails = false;
    bool browserFails = false;
    std::vector<std::string> done;
};

class PanelWindowTest : public ::testing::Test {
protected:
    PanelWindowTest() : table(system) { system.setPanelWindows(&windows); }

    std::string failureOf(const std::string& url) {
        try {
            test::runTask(table.call("abrir_panel", Json{{"url", url}}));
        } catch (const host::HostError& error) {
            return error.what();
        }
        return "(no failure)";
    }
    Json open(const std::string& url) { return test::runTask(table.call("abrir_panel", Json{{"url", url}})); }

    FakePanelWindows windows;
    host::SystemHost system;
    host::CommandTable table;
};

constexpr const char* kServer = "https://app.quelvo.com";

TEST_F(PanelWindowTest, RefusedAddressesNeverReachAWindow) {
    const std::string base = kServer;
    const std::string refused[] = {
        "http://app.quelvo.com/seller/pos",   // plain HTTP to a host that is not localhost
        base + "/vendor/pos",                 // no "/seller/"
        base + "/seller//pos",                // a panel path beginning with "/"
        base + "/seller/a.b",                 // a "." in the panel path
        base + "/seller/../pos",              // ".."
        base + "/seller/" + std::string(81, 'p'),
        base + "/seller/pos?" + std::string(81, 'q'),
        base + "/seller/pos?",                // empty query
        "https://app_quelvo.com/seller/pos",  // "_" in the host part
        "https://app quelvo.com/seller/pos",
        "https://app.quelvo.com@evil.example/seller/pos",
    };
    for (const std::string& url : refused) {
        EXPECT_EQ(failureOf(url), "Direcci\xC3\xB3n del panel no v\xC3\xA1lida") << url;
    }
    // Even with a window already open, a refused address leaves it alone.
    windows.open = QUrl(QString::fromLatin1(kServer) + "/seller/pos");
    EXPECT_EQ(failureOf("https://evil.example/pos"), "Direcci\xC3\xB3n del panel no v\xC3\xA1lida");
    EXPECT_TRUE(windows.done.empty());
}

TEST_F(PanelWindowTest, AQueryOfEightyCharactersOpensTheWindow) {
    // Every kind of character the query may hold, "%" as a real escape.
    const std::string query = "q=caf%C3%A9&x-y_z=" + std::string(62, '9');
    ASSERT_EQ(query.size(), 80u);
    const std::string url = std::string(kServer) + "/seller/informes?" + query;
    EXPECT_EQ(open(url), Json(nullptr));
    ASSERT_EQ(windows.done.size(), 1u);
    EXPECT_EQ(windows.done[0], "create " + url);
}

TEST_F(PanelWindowTest, TheSamePageIsOnlyBroughtForwardAnotherIsLoadedInTheSameWindow) {
    const std::string pos = std::string(kServer) + "/seller/pos";
    open(pos);
    EXPECT_EQ(windows.done, (std::vector<std::string>{"create " + pos}));

    // Again, minimised meanwhile and with a fragment the panel added: the
    // page is not reloaded.
    windows.done.clear();
    windows.open = QUrl(QString::fromStdString(pos + "#ventas"));
    windows.isMinimized = true;
    open(pos);
    EXPECT_EQ(windows.done, (std::vector<std::string>{"restore", "focus"}));

    windows.done.clear();
    const std::string products = std::string(kServer) + "/seller/products/create";
    open(products);
    EXPECT_EQ(windows.done, (std::vector<std::string>{"navigate " + products, "focus"}));

    // Another query is another page.
    windows.done.clear();
    open(products + "?tab=stock");
    EXPECT_EQ(windows.done, (std::vector<std::string>{"navigate " + products + "?tab=stock", "focus"}));
}

TEST_F(PanelWindowTest, FailuresOfTheWindowAndItsFallbacks) {
    const std::string pos = std::string(kServer) + "/seller/pos";

    // No window can be made: the browser gets the address, and its failure
    // is the answer.
    windows.canCreate = false;
    EXPECT_EQ(open(pos), Json(nullptr));
    EXPECT_EQ(windows.done, (std::vector<std::string>{"create " + pos, "browser " + pos}));
    windows.browserFails = true;
    EXPECT_EQ(failureOf(pos), "no browser");

    // An open window that will not restore is still focused; one that will
    // not navigate or take the focus answers that failure.
    windows.open = QUrl(QString::fromStdString(pos));
    windows.isMinimized = true;
    windows.restoreFails = true;
    windows.done.clear();
    EXPECT_EQ(open(pos), Json(nullptr));
    EXPECT_EQ(windows.done, (std::vector<std::string>{"restore", "focus"}));
    windows.focusFails = true;
    EXPECT_EQ(failureOf(pos), "focus refused");
    windows.navigateFails = true;
    EXPECT_EQ(failureOf(std::string(kServer) + "/seller/equipo"), "navigation refused");
}

TEST(PanelWindowHost, WithoutWindowsTheAddressIsStillCheckedFirst) {
    host::SystemHost system;
    host::CommandTable table(system);
    try {
        test::runTask(table.call("abrir_panel", Json{{"url", "file:///etc/passwd"}}));
        ADD_FAILURE() << "accepted";
    } catch (const host::HostError& error) {
        EXPECT_STREQ(error.what(), "Direcci\xC3\xB3n del panel no v\xC3\xA1lida");
    }
    EXPECT_THROW(test::runTask(table.call("abrir_panel", Json{{"url", "https://app.quelvo.com/seller/pos"}})),
                 host::HostError);
}

}  // namespace
