#pragma once
// What the update banner shows, worked out from the update state alone, so
// that every text, button state and route choice is decided in one place
// without widgets.

#include <optional>
#include <string>

#include "update/update_port.h"

namespace update {

struct BannerInput {
    std::optional<StoreCheck> store;
    std::optional<std::string> newer;        // newer installer version
    std::optional<Progress> progress;        // payload of the install running
    std::optional<std::string> shownOutcome;  // installer route: last attempt in this banner
    bool updating = false;
    std::optional<std::string> lastOutcome;  // shared flags
    bool busy = false;  // a sale open, or money moving (see the banner)
    bool online = false;
};

enum class BannerRoute { None, Installer, Store };

struct BannerView {
    BannerRoute route = BannerRoute::None;
    bool errorKind = false;  // else the warning kind
    std::string textKey;     // message key; {version} and {percent} below
    std::string version;
    std::string percent;     // "42 %", or empty without a known size
    bool showBar = false;
    std::optional<int> barValue;  // nothing: the bar runs without a value
    bool showButton = false;
    std::string buttonKey;
    bool buttonEnabled = false;
    bool afterSaleTooltip = false;
};

BannerView bannerView(const BannerInput& in);

// "42 %" from a payload: min(100, floor(descargado × 100 / total)); empty
// when the size is not known or is 0.
std::string percentText(const Progress& progress);

// A mandatory store update starts by itself only when the program is online,
// not busy, no sale is open, nothing is being installed and no attempt in
// this run was cancelled or failed (then it waits for the user).
bool mandatoryInstallDue(const BannerInput& in, bool saleOpen);

}  // namespace update
