#pragma once
// The absence form beside the lists of the holidays tab: for whom (a manager
// choosing among the people with a balance), the kind, the first and last
// day (the last never before the first) and a short note. It asks for the
// send; the tab sends and shows the server's refusal in the form's box.

#include <QWidget>

#include "backoffice/team/absences.h"
#include "base/json.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class AbsencePane : public QWidget {
    Q_OBJECT
public:
    explicit AbsencePane(QWidget* parent = nullptr);

    // Starts an empty form on the year's answer: a manager with balances
    // chooses the person (the one at the till first), and both days are today.
    void start(const Json& answer, const QDate& today);
    team::AbsenceForm values() const;
    // The send is allowed online, when not sending and when the days are in
    // order; while sending, its button says so.
    void setState(bool online, bool busy, const QString& error);
    void retranslate();

signals:
    void sendRequested(const Json& body);
    void closeRequested();

private:
    bool canSend() const;
    // "wait" while the request is being sent.
    QString sendText() const;
    void submit();

    bool m_manager = false;
    QString m_me;
    bool m_online = false;
    bool m_busy = false;
    QLabel* m_title;
    QPushButton* m_close;
    QLabel* m_error;
    QLabel* m_personLabel;
    QComboBox* m_person;
    QLabel* m_kindLabel;
    QComboBox* m_kind;
    QLabel* m_fromLabel;
    QDateEdit* m_from;
    QLabel* m_toLabel;
    QDateEdit* m_to;
    QLabel* m_notesLabel;
    QPlainTextEdit* m_notes;
    QLabel* m_hint;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel;
};
