// The panel window opens only the platform's panel pages: each rule of the
// address check, at its limits.

#include <gtest/gtest.h>

#include <string>

#include "host/host_error.h"
#include "host/panel_address.h"

namespace {

TEST(PanelAddress, AcceptsThePanelPagesOfTheServer) {
    const std::string accepted[] = {
        "https://app.quelvo.com/seller/pos",
        "https://app.quelvo.com:8443/seller/products/create",
        "http://localhost/seller/pos",
        "http://localhost:5173/seller/equipo",
        "https://app.quelvo.com/seller/" + std::string(80, 'a'),
        "https://app.quelvo.com/seller/bank?" + std::string(78, 'q') + "=1",
        "https://app.quelvo.com/seller/purchases/suppliers?status=open&q=caf%C3%A9_x-1",
    };
    for (const std::string& url : accepted) {
        EXPECT_TRUE(host::panelAddressAllowed(url)) << url;
        EXPECT_NO_THROW(host::checkPanelAddress(url)) << url;
    }
}

TEST(PanelAddress, RefusesEverythingElseWithOneMessage) {
    const std::string refused[] = {
        "http://app.quelvo.com/seller/pos",     // plain HTTP away from localhost
        "http://localhostevil.com/seller/pos",  // a host that only begins with localhost
        "http://localhost.example.com/seller/pos",
        "http://localhost:/seller/pos",
        "https://:8443/seller/pos",  // a port and no host
        "ftp://app.quelvo.com/seller/pos",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "https://app.quelvo.com/pos",               // no "/seller/"
        "https://app.quelvo.com/seller/",           // empty panel path
        "https://app.quelvo.com/seller//evil.com",  // path starting with "/"
        "https://app.quelvo.com/seller/../admin",
        "https://app.quelvo.com/seller/a.b",
        "https://app.quelvo.com/seller/" + std::string(81, 'a'),
        "https://app.quelvo.com/seller/bank?" + std::string(81, 'q'),
        "https://app.quelvo.com/seller/bank?",  // empty query
        "https://app.quelvo.com/seller/bank?a=<b>",
        "https://app_quelvo.com/seller/pos",  // "_" in the host part
        "https://user@app.quelvo.com/seller/pos",
        "https:///seller/pos",  // empty host part
        "https://app.quelvo.com/seller/caf\xC3\xA9",
        "https://app.quelvo.com/seller/pos#x",
    };
    for (const std::string& url : refused) {
        EXPECT_FALSE(host::panelAddressAllowed(url)) << url;
        try {
            host::checkPanelAddress(url);
            ADD_FAILURE() << "accepted " << url;
        } catch (const host::HostError& error) {
            EXPECT_STREQ(error.what(), "Dirección del panel no válida");
        }
    }
}

}  // namespace
