#pragma once
// The team view ("equipo"): who is working now, with clocking in and out and
// breaks by each person's PIN, for a person who may clock at the till; the
// hours worked in a period; and the holidays and absences of a year (the
// tab of its own, HolidaysTab). Every rule is the server's; the view shows
// its records, sends the actions and turns its refusals into messages. It
// needs a connection: offline it only says so.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "backoffice/link.h"
#include "base/json.h"
#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class ActionRunner;
class Engine;
class HolidaysTab;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;

namespace bo {
struct FigureCard;
}
namespace team {
class EntriesModel;
class PeopleModel;
}

class TeamView : public QWidget {
    Q_OBJECT
public:
    TeamView(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);
    ~TeamView() override;

    void setRights(const OperatorRights& rights);

    const Json& people() const { return m_people; }
    const Json& entries() const { return m_entries; }
    team::PeopleModel* peopleModel() const { return m_peopleModel; }
    team::EntriesModel* entriesModel() const { return m_entriesModel; }
    HolidaysTab* holidays() const { return m_holidays; }
    bool clocking() const;
    // Where the button of `action` sits in the people table's viewport for
    // `row` (empty when the row shows no such button).
    QRect actionRect(int row, const QString& action) const;
    // Reads who is working now; `quiet` leaves a failure unshown.
    void loadPeople(bool quiet = false);
    // Reads the time entries of the chosen period.
    void loadEntries();

signals:
    void panelRequested(const QString& section);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct PinForm {
        QString memberId;
        QString name;
        QString action;
        bool hasPin = false;
    };
    static QCoro::Task<void> readPeople(QPointer<TeamView> self, unsigned ticket, bool quiet);
    static QCoro::Task<void> readEntries(QPointer<TeamView> self, unsigned ticket, Json filter);
    static QCoro::Task<void> sendClock(QPointer<TeamView> self, PinForm form, Json entry);
    void onStateChanged();
    void openForm(int row, const QString& action);
    void closeForm();
    void placeForm();
    void submitPin();
    void loadAll();
    void refresh();
    void refreshNow();
    void refreshHours();

    Engine& m_engine;
    backoffice::Link& m_link;
    OperatorRights m_rights;
    bool m_online = false;
    ActionRunner* m_runner;
    QTimer* m_timer;

    backoffice::Latest m_peopleTurn;
    Json m_people = nullptr;
    QString m_peopleError;
    QString m_done;
    std::optional<PinForm> m_form;
    QString m_pin;
    bool m_sentHasPin = true;

    backoffice::Latest m_entriesTurn;
    Json m_entries = nullptr;
    QString m_entriesError;

    bo::PageTop m_top;
    QPushButton* m_panel;
    QWidget* m_tabs;
    QButtonGroup* m_tabGroup;
    QPushButton* m_nowTab;
    QPushButton* m_hoursTab;
    QPushButton* m_holidaysTab;
    QStackedWidget* m_pages;
    HolidaysTab* m_holidays;

    QWidget* m_nowPage;
    std::unique_ptr<bo::FigureCard> m_cards[2];
    QLabel* m_nowError;
    QLabel* m_doneLabel;
    QLabel* m_peopleNote;
    QTableView* m_peopleTable;
    team::PeopleModel* m_peopleModel;
    QPointer<QWidget> m_formBox;
    QPointer<QLabel> m_formAction;
    QPointer<QLineEdit> m_pinField;
    QPointer<QPushButton> m_pinOk;

    QWidget* m_hoursPage;
    QComboBox* m_period;
    QLabel* m_onlyMine;
    QLabel* m_hoursError;
    QWidget* m_personCards;
    QGridLayout* m_personRow;
    QString m_shownHours;
    QLabel* m_entriesNote;
    QTableView* m_entriesTable;
    team::EntriesModel* m_entriesModel;
    QLabel* m_more;
    QLabel* m_hint;
};
