#pragma once
// A ticket shown on screen, as the printer prints it (or would, with no
// printer set up): the job's bytes drawn as paper, in the overlay's look,
// never taller than the window it opens over.

#include <QByteArray>
#include <QString>

#include "ui/kit/modal.h"

class TicketPaper;

class TicketPreview : public Modal {
    Q_OBJECT
public:
    // `number` names the ticket in the title; empty for a page with none.
    TicketPreview(const QString& number, QByteArray bytes, int columns, QWidget* parent = nullptr);

    TicketPaper* paper() const { return m_paper; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();

    QString m_number;
    TicketPaper* m_paper;
};
