#pragma once
// One sales document beside the list: its kind and number, state and
// origin, customer and dates, lines and totals, notes, and its actions (the
// PDF, issuing after a question, converting a quote, e-mailing, the panel).

#include <QPointer>
#include <QWidget>

#include "base/json.h"
#include "ui/backoffice/view_parts.h"

class QVBoxLayout;

class DocumentDetail : public QWidget {
    Q_OBJECT
public:
    explicit DocumentDetail(QWidget* parent = nullptr);

    struct Shown {
        Json document = nullptr;  // null: still loading
        QString error;
        QString note;  // what the last action left to say (sent to…, saved in…)
        bool mayEdit = false;
        bool free = false;  // online and no action running
    };
    void show(const Shown& shown);

signals:
    void closeRequested();
    void pdfRequested();
    void issueConfirmed();
    void convertRequested();
    void emailRequested();
    void panelRequested(const QString& section);

private:
    bo::DetailSheet m_sheets;
    bool m_asking = false;  // the issue question is shown
    Shown m_shown;
};
