#pragma once
// Each area of the server adds its calls to the route table.

#include <string>

namespace demo {

class App;
class Db;
class Router;

void addAccountRoutes(Router& router, App& app);   // login, stores, me, fiscal, operators, PINs
void addRegisterRoutes(Router& router, App& app);  // registers, sessions, cash
void addSaleRoutes(Router& router, App& app);      // catalogue search, promotions, sales, tickets
void addDeviceRoutes(Router& router, App& app);    // devices, catalogue pages, synchronisation
void addPickupRoutes(Router& router, App& app);    // the parcel pickup point
void addAdminRoutes(Router& router, App& app);     // the loopback-only test switch
void addBackofficeRoutes(Router& router, App& app);  // web-shop orders, reports, messages, wallet
void addTreasuryRoutes(Router& router, App& app);    // the cash forecast, bank accounts and lines
void addTeamRoutes(Router& router, App& app);        // clocking, time entries, absences
// The team's tables are made on a store's first use: a reset drops them so
// that the next use makes them again from the seed.
void dropTeamTables(Db& db);
void addReportRoutes(Router& router, App& app);      // the sales report by day, channel and product
void addAccountingRoutes(Router& router, App& app);  // journal entries, balance, ledger, chart

void addCustomerRoutes(Router& router, App& app);    // the store's customer records and their credit
void addDocumentRoutes(Router& router, App& app);    // invoices, simplified invoices, credit notes, quotes
void addPurchaseRoutes(Router& router, App& app);    // supplier invoices, orders, delivery notes, returns, suppliers

}  // namespace demo
