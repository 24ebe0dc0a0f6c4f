#pragma once
// The done view after a sale: the change in large type, the ticket number (with
// a badge when the sale was saved offline), a warning when the ticket did not
// print, a way to print the server's ticket again, the ticket on screen as it
// printed (or would have, with no printer), and the next sale.

#include <QCoro/QCoroTask>
#include <QPointer>

#include "selling/charge.h"
#include "ui/kit/modal.h"

class ActionRunner;
class Engine;
class QLabel;
class QPushButton;
class TicketPreview;

class DoneView : public Modal {
    Q_OBJECT
public:
    DoneView(Engine& engine, selling::ChargeResult result, QWidget* parent = nullptr);

    const selling::ChargeResult& result() const { return m_result; }
    QPushButton* reprintButton() const { return m_reprint; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* showTicketButton() const { return m_showTicket; }
    // The ticket on screen, once "show ticket" has opened it.
    TicketPreview* ticketPreview() const;
    bool reprinting() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<void> reprint(QPointer<DoneView> self, std::string saleId);
    static QCoro::Task<void> showTicket(QPointer<DoneView> self);
    void retranslate();
    void refresh();

    Engine& m_engine;
    selling::ChargeResult m_result;
    std::string m_currency;
    ActionRunner* m_printing;
    ActionRunner* m_showing;
    QPointer<TicketPreview> m_preview;
    QLabel* m_change;
    QLabel* m_number;
    QLabel* m_offline;
    QLabel* m_notPrinted;
    QLabel* m_reprintError;
    QPushButton* m_reprint;
    QPushButton* m_showTicket;
    QPushButton* m_next;
};
