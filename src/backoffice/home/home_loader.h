#pragma once
// The home view's two server reads: the seven-day sales report (online, for
// a person who may see reports) and the latest sales of the open session.
// Each is cleared and read again only when what it depends on changes; an
// answer to an earlier read, or one that fails, changes nothing.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "backoffice/link.h"
#include "base/json.h"

namespace home {

struct LoadInputs {
    bool online = false;
    bool mayReports = false;
    std::string memberId;
    std::string sessionId;  // empty: no open session
    int unsent = 0;
    bool operator==(const LoadInputs&) const = default;
};

class HomeLoader : public QObject {
    Q_OBJECT
public:
    // `now` gives the local time the report's days are counted from.
    HomeLoader(backoffice::Link& link, std::function<QDateTime()> now, QObject* parent = nullptr);

    void update(const LoadInputs& inputs);

    // The report's `days` (null without a report) and the latest sales (an array).
    const Json& days() const { return m_days; }
    const Json& recent() const { return m_recent; }

signals:
    void changed();

private:
    static QCoro::Task<void> readReport(QPointer<HomeLoader> self, unsigned ticket);
    static QCoro::Task<void> readRecent(QPointer<HomeLoader> self, unsigned ticket, std::string sessionId);

    backoffice::Link& m_link;
    std::function<QDateTime()> m_now;
    std::optional<LoadInputs> m_inputs;
    Json m_days = nullptr;
    Json m_recent = Json::array();
    backoffice::Latest m_reportTurn;
    backoffice::Latest m_recentTurn;
};

}  // namespace home
