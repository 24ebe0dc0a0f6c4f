#pragma once
// The team view's rules that need no screen: the duration text, the periods
// of the hours tab, the people clocked in and the hours of the day, and the
// texts of the server's refusals of a clock action or of an absence.

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <vector>

#include "base/json.h"
#include "backoffice/periods.h"

namespace team {

// Minutes rounded to a whole number (at least 0) as "7 h 05 min".
QString durationText(double minutes);
// The duration text, or "—" for no time at all.
QString durationOrDash(double minutes);

// "week": this week's Monday to today; "month": the 1st to today;
// "last_month": the whole previous month. Dates YYYY-MM-DD.
using Period = backoffice::Period;
Period period(const QString& name, const QDate& today);

// Of the clock status's people: those not "out", and the sum of their minutes today.
struct Today {
    long long working = 0;
    long long people = 0;
    double minutes = 0;
};
Today today(const Json& people);

// What a refused clock action shows: its text, and whether the form closes
// and the list is read again (the person's state changed elsewhere).
// `hasPin` is whether the person in the form has a PIN. Failures that are
// not the server's refusals give nullopt: the general error display.
struct ClockRefusal {
    QString text;
    bool reload = false;
};
std::optional<ClockRefusal> clockRefusal(const std::exception_ptr& error, bool hasPin, const QString& lang);

// What a refused absence request or decision shows: the key of its text,
// and whether the absences are read again (for a decision). nullopt: the
// general error display.
struct AbsenceRefusal {
    QString key;
    bool reload = false;
};
std::optional<AbsenceRefusal> absenceRefusal(const std::exception_ptr& error, bool decision);

// One card per person of the time entries, in order of first appearance:
// the sum of their worked minutes as a duration text and the number of
// different local dates they clocked in on.
struct PersonHours {
    QString memberId;
    QString name;
    QString worked;
    long long days = 0;
};
std::vector<PersonHours> personHours(const Json& entries);

// The time entries: day, person, clock-in (with "manual" after it), clock-out
// (or a pill: missing or still working), breaks, worked.
class EntriesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Day, Person, In, Out, Breaks, Worked, ColumnCount };
    static constexpr int DetailRole = Qt::UserRole + 1;  // small text after the clock-in
    static constexpr int ToneRole = Qt::UserRole + 2;    // the clock-out pill's tone, empty for a time
    explicit EntriesModel(QObject* parent = nullptr);
    void setEntries(const Json& entries, const QString& lang);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QString cells[ColumnCount];
        QString detail;
        QString tone;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> m_rows;
    QString m_lang = QStringLiteral("es");
};

// The people of the clock status: the name, the state's pill (its text and
// tone), today's time and the clock actions their state offers (none for a
// person without a PIN, whose cell holds the note instead).
class PeopleModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Person, State, Today, Clock, ColumnCount };
    static constexpr int ToneRole = Qt::UserRole + 2;     // the state pill's tone
    static constexpr int ActionsRole = Qt::UserRole + 4;  // QStringList: "in", "out", "break_start", "break_end"
    explicit PeopleModel(QObject* parent = nullptr);
    void setPeople(const Json& people, const QString& lang);

    // The row's member id, name and whether they have a PIN.
    QString memberId(int row) const;
    QString name(int row) const;
    bool hasPin(int row) const;
    int rowOf(const QString& memberId) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QString memberId;
        QString cells[ColumnCount];
        QString tone;
        QStringList actions;
        bool hasPin = false;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> m_rows;
    QString m_lang = QStringLiteral("es");
};

// The actions a person in `state` may take at the till, in the order shown.
QStringList clockActions(const QString& state);

}  // namespace team
