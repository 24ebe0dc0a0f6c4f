/*
 * Lets one install at a time claim the shared state through startInstall, which needs a matching
 * endInstall, since updating otherwise stays set and refuses later installs.
 */
#include "update/update_flags.h"

namespace update {

void UpdateFlags::setSaleOpen(bool open) {
    if (m_saleOpen == open) return;
    m_saleOpen = open;
    emit changed();
}

bool UpdateFlags::startInstall() {
    if (m_saleOpen || m_updating) return false;
    m_lastOutcome.reset();
    m_updating = true;
    emit changed();
    return true;
}

void UpdateFlags::endInstall(std::optional<std::string> outcome) {
    m_lastOutcome = std::move(outcome);
    m_updating = false;
    emit changed();
}

}  // namespace update
