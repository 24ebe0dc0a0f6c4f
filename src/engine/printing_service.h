#pragma once
// Everything the till prints, and the drawer: the tickets laid out on the
// device and the server's tickets of its sales, the test page, and the drawer
// opened by its own opener or by a pulse to the printer.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/state_owner.h"
#include "selling/charge.h"
#include "selling/printer_port.h"

class PrintingService : public QObject {
public:
    // `owner` owns the service and outlives it.
    explicit PrintingService(StateOwner& owner) : m_owner(owner) {}

    // Where the jobs for the configured printer go: the application passes
    // the host's printers, tests a simulator or a double. Nothing is ever
    // sent to the printer kind "none".
    void setPrinterPort(std::shared_ptr<selling::PrinterPort> port) {
        m_printerPort = std::move(port);
    }
    std::shared_ptr<selling::PrinterPort> printerPort() const { return m_printerPort; }

    // How the drawer is opened; failures are ignored by the callers. None
    // set: the drawer-only job goes to the printer (openDrawer).
    using DrawerOpener = std::function<QCoro::Task<void>()>;
    void setDrawerOpener(DrawerOpener opener) { m_openDrawer = std::move(opener); }
    // The same opener for the till's own "open the drawer" button, which shows
    // its failure; empty when none is set.
    const DrawerOpener& drawerOpener() const { return m_openDrawer; }

    // What printTicket lays out: a sale made on the device.
    struct TicketToPrint {
        std::string number;
        QDateTime sold_at;
        selling::Cart lines;
        selling::PaymentPlan pay;
        std::optional<std::string> served_by;
        bool offline = true;
    };
    // Prints a ticket laid out on the device; fails when printing failed.
    QCoro::Task<void> printTicket(TicketToPrint ticket);
    // Prints the server's ticket of `sale`, with the drawer pulse in front
    // when `drawer` is allowed, the setting opens it and the sale has cash.
    // True when printed or no printer is set up.
    QCoro::Task<bool> printSaleTicket(Json sale, bool drawer);
    QCoro::Task<void> openDrawer();
    QCoro::Task<void> printTest();

    // A ticket's job as it went to the printer, or would have gone with no
    // printer set up: the till shows these bytes on screen as the paper.
    struct TicketJob {
        std::string number;                  // of a ticket laid out here
        std::optional<std::string> sale_id;  // of a server's ticket
        QByteArray bytes;
        int columns = 48;  // the paper's width it was laid out for
    };
    // The last sale ticket laid out or fetched, none before the first.
    const std::optional<TicketJob>& lastTicket() const { return m_lastTicket; }
    // The ticket of the sale `result` for the screen: the job kept for that
    // sale, else the server's ticket of a sale it numbered (fetched at the
    // configured width, as a reprint would print it). Fails with
    // "ticket_unavailable" for a sale made here whose job is gone.
    QCoro::Task<TicketJob> ticketFor(selling::ChargeResult result);
    // The test page printTest sends, at the configured width in the store's
    // language.
    TicketJob testTicket() const;

    // Opens the drawer after a cash movement, with the opener or the printer;
    // never fails. Takes the service guarded: the movement that asks may end
    // after the engine is gone.
    static QCoro::Task<void> openDrawerQuietly(QPointer<PrintingService> self);

private:
    QCoro::Task<void> sendToPrinter(QByteArray bytes);

    StateOwner& m_owner;
    std::shared_ptr<selling::PrinterPort> m_printerPort;
    DrawerOpener m_openDrawer;
    std::optional<TicketJob> m_lastTicket;
};
