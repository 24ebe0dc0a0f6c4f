/*
 * Turns a snapshot of the update state into what the banner displays. bannerView tries the store
 * route first and uses the installer route only when the store offers nothing; each route picks a
 * message, and setButton adds the button unless an install is already under way.
 * mandatoryInstallDue reads the same input to decide whether an install may start without a click.
 * Nothing is kept between calls, so equal inputs give equal views.
 */
#include "update/banner_view.h"

#include <algorithm>

namespace update {

std::string percentText(const Progress& progress) {
    if (!progress.total || *progress.total <= 0 || progress.descargado < 0) return std::string();
    const std::int64_t total = *progress.total;
    // descargado × 100 could overflow only past 92 PB; divide first then.
    const std::int64_t whole = progress.descargado > INT64_MAX / 100
                                   ? progress.descargado / total * 100
                                   : progress.descargado * 100 / total;
    // The cap matters when more bytes arrive than were announced: 150 of 120 works out at 125 and
    // is shown as 100.
    return std::to_string(std::min<std::int64_t>(100, whole)) + " %";
}

namespace {

void setButton(BannerView& view, const BannerInput& in) {
    view.showButton = true;
    view.buttonKey = in.busy ? "update.after_sale" : "update.install";
    view.buttonEnabled = !in.busy && in.online;
    view.afterSaleTooltip = in.busy;
}

}  // namespace

BannerView bannerView(const BannerInput& in) {
    BannerView view;
    if (in.store && in.store->disponible) {
        view.route = BannerRoute::Store;
        view.errorKind = in.store->obligatoria;
        if (in.updating) {
            view.textKey = "update.installing";
            return view;
        }
        // A cancelled or failed attempt takes precedence over the mandatory text, but errorKind
        // stays set, so a mandatory update keeps its stronger look.
        if (in.lastOutcome == "canceled") {
            view.textKey = "update.canceled";
        } else if (in.lastOutcome == "failed") {
            view.textKey = "update.failed";
        } else if (in.store->obligatoria) {
            view.textKey = "update.mandatory";
        } else {
            view.textKey = "update.available";
        }
        setButton(view, in);
        return view;
    }
    if (!in.newer) return view;
    view.route = BannerRoute::Installer;
    view.version = *in.newer;
    if (in.progress) {
        view.textKey = "update.exe_" + in.progress->fase;
        view.percent = percentText(*in.progress);
        if (in.progress->fase == "descargando") {
            view.showBar = true;
            // A text that is not empty proves that total is present and above zero, so the
            // dereference and the division below are valid. 30 of 120 gives 25.
            if (!view.percent.empty()) {
                const Progress& p = *in.progress;
                view.barValue = static_cast<int>(std::min<std::int64_t>(
                    100, p.descargado > INT64_MAX / 100 ? p.descargado / *p.total * 100
                                                        : p.descargado * 100 / *p.total));
            }
        }
        return view;
    }
    if (in.shownOutcome == "canceled") {
        view.textKey = "update.canceled";
    } else if (in.shownOutcome == "failed") {
        view.textKey = "update.failed";
    } else {
        view.textKey = "update.exe_available";
    }
    setButton(view, in);
    return view;
}

bool mandatoryInstallDue(const BannerInput& in, bool saleOpen) {
    return in.store && in.store->disponible && in.store->obligatoria && in.online && !in.busy &&
           !saleOpen && !in.updating && !in.lastOutcome;
}

}  // namespace update
