/*
 * Turns each new set of inputs into at most two detached server reads, one for the report's days
 * and one for the latest sales. update() compares the inputs with the previous ones, empties a
 * part whose inputs differ and starts its read under a new ticket. The coroutine stores its answer
 * and emits changed() if the loader still exists and its ticket is still the latest.
 */
#include "backoffice/home/home_loader.h"

#include "backoffice/home/home.h"
#include "base/detached_task.h"

namespace home {

HomeLoader::HomeLoader(backoffice::Link& link, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), m_link(link), m_now(std::move(now)) {}

void HomeLoader::update(const LoadInputs& in) {
    const std::optional<LoadInputs> was = m_inputs;
    m_inputs = in;
    const bool reportDeps = !was || was->online != in.online || was->mayReports != in.mayReports ||
                            was->memberId != in.memberId;
    const bool recentDeps = !was || was->online != in.online || was->sessionId != in.sessionId ||
                            was->unsent != in.unsent || was->memberId != in.memberId;
    bool cleared = false;
    if (reportDeps) {
        // The ticket is taken even when no read follows. Going offline thus also outdates a report
        // still under way, which would otherwise fill the part just emptied.
        const unsigned ticket = m_reportTurn.take();
        cleared = cleared || !m_days.is_null();
        m_days = nullptr;
        if (in.online && in.mayReports)
            startDetached(readReport(QPointer<HomeLoader>(this), ticket), "HomeLoader::readReport");
    }
    if (recentDeps) {
        const unsigned ticket = m_recentTurn.take();
        cleared = cleared || !m_recent.empty();
        m_recent = Json::array();
        if (in.online && !in.sessionId.empty())
            startDetached(readRecent(QPointer<HomeLoader>(this), ticket, in.sessionId),
                          "HomeLoader::readRecent");
    }
    // One signal covers both parts, and it is sent only if something shown was removed; the first
    // update therefore emits nothing here.
    if (cleared) emit changed();
}

QCoro::Task<void> HomeLoader::readReport(QPointer<HomeLoader> self, unsigned ticket) {
    const ReportRange range = reportRange(self->m_now().date());
    backoffice::Link& link = self->m_link;
    Json answer;
    try {
        answer = co_await link.call(link.api().salesReport(range.from.toStdString(), range.to.toStdString()));
    } catch (...) {
        co_return;  // the part stays empty
    }
    // The loader may have been deleted during the wait, so the pointer is tested before any member
    // is touched.
    if (!self || !self->m_reportTurn.isLatest(ticket)) co_return;
    const Json days = answer.is_object() ? answer.value("days", Json()) : Json();
    // An answer without usable days becomes an empty array, which keeps it distinct from null, the
    // state without a report.
    self->m_days = days.is_array() ? days : Json::array();
    emit self->changed();
}

QCoro::Task<void> HomeLoader::readRecent(QPointer<HomeLoader> self, unsigned ticket, std::string sessionId) {
    backoffice::Link& link = self->m_link;
    Json sales;
    try {
        sales = co_await link.call(link.api().recentSales(sessionId));
    } catch (...) {
        co_return;
    }
    if (!self || !self->m_recentTurn.isLatest(ticket)) co_return;
    self->m_recent = sales.is_array() ? sales : Json::array();
    emit self->changed();
}

}  // namespace home
