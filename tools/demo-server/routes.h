#pragma once
// Each area of the server adds its calls to the route table.

#include <string>

namespace demo {

class App;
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
void addReportRoutes(Router& router, App& app);      // the sales report by day, channel and product
void addAccountingRoutes(Router& router, App& app);  // journal entries, balance, ledger, chart

struct Caller;
// Refuses a caller whose level in `area` is below `level`, as the platform does.
void requireLevel(App& app, const Caller& caller, const std::string& area, const std::string& level,
                  const std::string& refusal = "No tienes permiso para esto");

}  // namespace demo
