/*
 * Lays out or fetches tickets, sends them to the printer and opens the cash drawer. printTicket
 * builds its ticket here from the fiscal record, while printSaleTicket and ticketFor get theirs
 * from the server by sale id. Each of the three leaves its ticket in m_lastTicket, the printing
 * two before they send, so a ticket can still be shown when the printer fails. Whatever goes to
 * the printer passes through sendToPrinter, which applies the printer setting.
 */
#include "engine/printing_service.h"

#include <stdexcept>

#include "base/app_log.h"
#include "base/errors.h"
#include "base/json_fields.h"
#include "selling/money.h"
#include "selling/sale_ticket.h"
#include "selling/ticket.h"

namespace {

using json_fields::textAt;

// A setting without a width counts as the wide paper, for printed and shown tickets alike.
int printerWidth(const PrinterSetting& setting) {
    return setting.width.value_or(selling::kWideColumns);
}

}  // namespace

QCoro::Task<void> PrintingService::sendToPrinter(QByteArray bytes) {
    const PrinterSetting setting = m_owner.state().config.printer;
    // Tested before the port, so a till set to no printer succeeds without having one.
    if (setting.kind == "none") co_return;
    if (!m_printerPort) throw std::runtime_error("No hay salida de impresora en este programa");
    // The local copy keeps the port alive during the send, even if the service lets go of it.
    std::shared_ptr<selling::PrinterPort> port = m_printerPort;
    co_await port->send(setting, std::move(bytes));
}

QCoro::Task<void> PrintingService::printTicket(TicketToPrint ticket) {
    const EngineState& state = m_owner.state();
    // Laid out also without a printer: the till shows it on screen.
    if (!state.fiscal) co_return;
    const PrinterSetting setting = state.config.printer;
    const FiscalRecord fiscal = *state.fiscal;

    selling::AmountsOptions options;
    options.stamp_duty = selling::stampDutyApplies(fiscal.rules);
    options.cash_tendered = ticket.pay.cash_tendered;
    selling::SaleTicketInput input;
    input.profile = selling::ticketProfileFromJson(fiscal.profile);
    input.rules = selling::ticketRulesFromJson(fiscal.rules);
    input.number = ticket.number;
    input.sold_at = ticket.sold_at;
    input.lines = selling::saleLines(ticket.lines);
    input.amounts = selling::saleAmounts(ticket.lines, ticket.pay.requested, options);
    // Taken from the computed amounts, so that totals and payments on the ticket come from one
    // calculation.
    input.payments = input.amounts.payments;
    input.cash_tendered = ticket.pay.cash_tendered;
    input.served_by = ticket.served_by;
    input.offline = ticket.offline;
    input.width = printerWidth(setting);
    // An unset drawer option counts as no, and a plan without cash leaves the drawer shut.
    input.open_drawer = setting.drawer.value_or(false) && selling::planHasCash(ticket.pay);
    QByteArray bytes = selling::buildSaleTicket(input);
    // Kept before sending, and with a copy of the bytes, since the originals are moved away below.
    // There is no sale id here; ticketFor recognises this ticket by its number.
    m_lastTicket = TicketJob{ticket.number, std::nullopt, bytes, printerWidth(setting)};
    try {
        co_await sendToPrinter(std::move(bytes));
    } catch (...) {
        // The caller tells the cashier; the log keeps the printer's own words.
        app_log::failure("printTicket", std::current_exception());
        throw;
    }
}

QCoro::Task<bool> PrintingService::printSaleTicket(Json sale, bool drawer) {
    QPointer<PrintingService> self(this);
    const PrinterSetting setting = m_owner.state().config.printer;
    // Counts as printed, so the caller reports no failure, and the server is not asked.
    if (setting.kind == "none") co_return true;
    const bool openIt = drawer && setting.drawer.value_or(false) && selling::saleHasCash(sale);
    const std::string saleId = sale.is_object() ? textAt(sale, "id") : std::string();

    bool printed = false;
    try {
        QByteArray bytes =
            co_await m_owner.track(m_owner.api().saleTicket(saleId, printerWidth(setting)));
        // In front of the ticket, so the drawer opens before the paper is printed.
        if (openIt) bytes.prepend(selling::buildDrawerPulse());
        if (!self) co_return false;
        self->m_lastTicket = TicketJob{std::string(), saleId, bytes, printerWidth(setting)};
        co_await self->sendToPrinter(std::move(bytes));
        printed = true;
    } catch (...) {
        app_log::failure("printSaleTicket", std::current_exception());
        printed = false;
    }
    // Done after the handler because a catch block cannot contain co_await. The failure may have
    // been the server's, in which case the printer can still take the pulse alone.
    if (!printed && openIt && self) {
        // The customer's change is still in the drawer.
        try {
            QByteArray pulse = selling::buildDrawerPulse();
            co_await self->sendToPrinter(std::move(pulse));
        } catch (...) {
        }
    }
    co_return printed;
}

// Static with a guarded pointer, so a caller that outlived the service can still call it and
// nothing happens.
QCoro::Task<void> PrintingService::openDrawerQuietly(QPointer<PrintingService> self) {
    if (!self) co_return;
    // Copied before the wait, so the opener stays valid if the service goes while it runs.
    DrawerOpener opener = self->m_openDrawer;
    try {
        if (opener) {
            co_await opener();
        } else {
            co_await self->openDrawer();
        }
    } catch (...) {
        // The movement is recorded; a drawer that does not open is opened by hand.
    }
}

// Uses the printer's path: with no printer set it does nothing, and a failed send reaches the
// caller.
QCoro::Task<void> PrintingService::openDrawer() {
    QByteArray pulse = selling::buildDrawerPulse();
    co_await sendToPrinter(std::move(pulse));
}

QCoro::Task<void> PrintingService::printTest() {
    if (m_owner.state().config.printer.kind == "none") co_return;
    QByteArray page = testTicket().bytes;
    co_await sendToPrinter(std::move(page));
}

PrintingService::TicketJob PrintingService::testTicket() const {
    const EngineState& state = m_owner.state();
    const int width = printerWidth(state.config.printer);
    // A missing or malformed profile becomes an empty object, which leads to the Spanish page
    // below.
    const Json profile =
        state.fiscal && state.fiscal->profile.is_object() ? state.fiscal->profile : Json::object();
    const QString lang =
        textAt(profile, "country") == "DZ" ? QStringLiteral("fr") : QStringLiteral("es");
    return TicketJob{std::string(), std::nullopt, selling::buildTestTicket(width, lang), width};
}

QCoro::Task<PrintingService::TicketJob> PrintingService::ticketFor(selling::ChargeResult result) {
    if (m_lastTicket) {
        // With a sale id only the ids count. Without one the kept ticket must lack an id too and
        // carry the same number: a result numbered "A-12" matches a ticket laid out here as
        // "A-12", but not one fetched from the server.
        const bool same = result.sale_id ? m_lastTicket->sale_id == result.sale_id
                                         : !m_lastTicket->sale_id && m_lastTicket->number == result.number;
        if (same) co_return *m_lastTicket;
    }
    // The server finds tickets by sale id, so without one only the kept ticket could have served.
    if (!result.sale_id) throw CodeError("ticket_unavailable");
    QPointer<PrintingService> self(this);
    const int width = printerWidth(m_owner.state().config.printer);
    const std::string saleId = *result.sale_id;
    QByteArray bytes = co_await m_owner.track(m_owner.api().saleTicket(saleId, width));
    TicketJob job{std::string(), saleId, std::move(bytes), width};
    // Kept, so that asking again for the same sale needs no second request.
    if (self) self->m_lastTicket = job;
    co_return job;
}
