#pragma once
// The team view's holidays and absences: the year's absences as the server
// gives them (everyone's for a manager, one's own otherwise), the balance
// cards or the balances table, a manager's requests to approve or reject,
// the request form, and cancelling one's own pending request. Every rule is
// the server's; the tab reads the chosen year, sends the actions and turns
// the refusals into the team's messages.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "backoffice/link.h"
#include "base/json.h"

class ActionRunner;
class AbsencePane;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace bo {
struct CardBox;
struct FigureCard;
}
namespace team {
class AbsencesModel;
class BalancesModel;
class PendingModel;
}

class HolidaysTab : public QWidget {
    Q_OBJECT
public:
    explicit HolidaysTab(backoffice::Link& link, QWidget* parent = nullptr);
    ~HolidaysTab() override;

    // Offline the tab only says so and its actions wait.
    void setOnline(bool online);
    // Reads the chosen year's absences (online only).
    void load();
    // Drops what was read and closes the form: another person is at the till.
    void forget();

    const Json& answer() const { return m_answer; }
    int year() const;
    bool formOpen() const;
    team::PendingModel* pendingModel() const { return m_pendingModel; }
    team::BalancesModel* balancesModel() const { return m_balancesModel; }
    team::AbsencesModel* absencesModel() const { return m_absencesModel; }
    // Where the painted button of `action` sits for absence `id`, in the
    // viewport of the list that offers it (empty when it offers none).
    QRect buttonRect(const QString& id, const QString& action) const;
    QTableView* tableOf(const QString& action) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> readAbsences(QPointer<HolidaysTab> self, unsigned ticket, int year);
    static QCoro::Task<void> sendRequest(QPointer<HolidaysTab> self, Json body);
    static QCoro::Task<void> sendDecision(QPointer<HolidaysTab> self, QString id, QString action);
    void chooseYear();
    void openForm();
    void closeForm();
    void decide(const QString& id, const QString& action);
    void retranslate();
    void refresh();

    backoffice::Link& m_link;
    bool m_online = false;
    ActionRunner* m_sendRunner;
    ActionRunner* m_decideRunner;
    backoffice::Latest m_turn;
    Json m_answer = nullptr;
    QString m_loadError;

    QComboBox* m_year;
    QPushButton* m_add;
    QLabel* m_error;
    QLabel* m_sending;
    QWidget* m_cards;
    std::unique_ptr<bo::FigureCard> m_figures[3];
    std::unique_ptr<bo::CardBox> m_pendingCard;
    QTableView* m_pending;
    team::PendingModel* m_pendingModel;
    std::unique_ptr<bo::CardBox> m_balancesCard;
    QTableView* m_balances;
    team::BalancesModel* m_balancesModel;
    std::unique_ptr<bo::CardBox> m_absencesCard;
    QLabel* m_absencesNote;
    QTableView* m_absences;
    team::AbsencesModel* m_absencesModel;
    AbsencePane* m_form;
};
