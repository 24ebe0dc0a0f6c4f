#pragma once
// The holidays and absences of the team view without a screen: the year
// choice, whose balance the figure cards show, the absence form's check and
// the body it sends, and the three lists (to approve, balances, the year's
// absences) as table models for one painting delegate.

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "base/json.h"

namespace team {

// This year (the default), next year, last year, in that order.
std::vector<int> yearChoices(const QDate& today);
// Whether an absences answer is the one of `year`: only then is it kept
// while the year chosen is read.
bool answerIsFor(const Json& answer, int year);
// The balance of the person at the till (`me` of the answer), null when none.
Json myBalance(const Json& answer);
// The five kinds of absence, in the order the form offers them.
const QStringList& absenceKinds();
// A YYYY-MM-DD day as day and short month ("10 mar") in `lang`.
QString dayAndMonth(const QString& isoDate, const QString& lang);
// `desde` – `hasta` of an absence, each as day and short month.
QString absenceDates(const Json& absence, const QString& lang);

// What the absence form holds. `memberId` is the chosen person, `me` the
// person at the till.
struct AbsenceForm {
    QString memberId;
    QString me;
    QString tipo = QStringLiteral("vacaciones");
    QDate from;
    QDate to;
    QString nota;
};
// Both days given and the start not after the end.
bool canSend(const AbsenceForm& form);
// The request: the person's member id (null for oneself), the kind, the days
// and the note trimmed (null when empty).
Json requestBody(const AbsenceForm& form);

// The three lists share the roles of the team's delegate: a small detail
// after a cell's text, a second line under it, a pill's tone, the buttons a
// cell offers with their labels and which one is the main one.
struct AbsenceRoles {
    static constexpr int DetailRole = Qt::UserRole + 1;
    static constexpr int ToneRole = Qt::UserRole + 2;
    static constexpr int ActionsRole = Qt::UserRole + 4;  // QStringList: "aprobar", "rechazar", "cancelar"
    static constexpr int LabelsRole = Qt::UserRole + 5;   // QStringList, one per action
    static constexpr int MainRole = Qt::UserRole + 6;     // the index of the filled button, -1 for none
    static constexpr int SecondLineRole = Qt::UserRole + 7;  // small text under the cell's own
};

// One list of absences or balances: its rows are made whole from the answer,
// and an answer that changes nothing sends no signal.
class AbsenceTable : public QAbstractTableModel, public AbsenceRoles {
    Q_OBJECT
public:
    // `columns` columns, headed by the texts of `headerKeys` (none when empty).
    AbsenceTable(int columns, QStringList headerKeys, QObject* parent);
    // The absence's (or the person's) id of a row.
    QString idAt(int row) const;
    int rowOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    struct Cell {
        QString text;
        QString detail;
        QString second;
        QString tone;
        QStringList actions;
        QStringList labels;
        int main = -1;
        bool operator==(const Cell&) const = default;
    };
    struct Row {
        QString id;
        std::vector<Cell> cells;
        bool operator==(const Row&) const = default;
    };
    // Puts `rows` in place, in `lang`.
    void replace(std::vector<Row> rows, const QString& lang);

private:
    std::vector<Row> m_rows;
    QString m_lang = QStringLiteral("es");
    QStringList m_headers;
    int m_columns;
};

// A manager's pending absences: the name with the kind, and under them the
// days with their count; the buttons to approve (the main one) and to reject.
class PendingModel : public AbsenceTable {
    Q_OBJECT
public:
    enum Column { Person, Decide, ColumnCount };
    explicit PendingModel(QObject* parent = nullptr);
    void setAnswer(const Json& answer, const QString& lang);
};

// A manager's table of balances: person, per year, taken, pending, left.
class BalancesModel : public AbsenceTable {
    Q_OBJECT
public:
    enum Column { Person, PerYear, Used, Waiting, Left, ColumnCount };
    explicit BalancesModel(QObject* parent = nullptr);
    void setAnswer(const Json& answer, const QString& lang);
};

// The year's absences: the kind with the note, and under them the person
// (for a manager, who sees everyone's) and the days; the status pill, and
// "cancel" on one's own pending request.
class AbsencesModel : public AbsenceTable {
    Q_OBJECT
public:
    enum Column { Kind, Status, Cancel, ColumnCount };
    explicit AbsencesModel(QObject* parent = nullptr);
    void setAnswer(const Json& answer, const QString& lang);
};

}  // namespace team
