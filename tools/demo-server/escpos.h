#pragma once
// A small ESC/POS ticket encoder for the tickets this server renders: code page
// 858 text, alignment, bold, double size, rules, feed and cut, and Base64 for the
// wire.

#include <cstdint>
#include <string>
#include <vector>

namespace demo::escpos {

// UTF-8 text to code page 858 bytes; characters the code page lacks become "?".
std::string toCp858(const std::string& utf8);
std::string base64(const std::string& bytes);

class Builder {
public:
    explicit Builder(int columns);
    Builder& align(int how);  // 0 left, 1 centre, 2 right
    Builder& bold(bool on);
    Builder& big(bool on);
    Builder& line(const std::string& utf8 = {});
    Builder& wrap(const std::string& utf8);
    Builder& pair(const std::string& left, const std::string& right);
    Builder& rule();
    Builder& feed(int lines = 3);
    Builder& cut();
    const std::string& bytes() const { return m_bytes; }
    int columns() const { return m_columns; }

private:
    int m_columns;
    std::string m_bytes;
};

struct TicketLine {
    std::string description;
    std::int64_t quantity = 0;
    std::int64_t unit_cents = 0;
    double discount_percent = 0;
    std::int64_t amount_cents = 0;
};

struct TicketTax {
    double rate = 0;
    std::int64_t base = 0;
    std::int64_t tax = 0;
};

struct TicketPayment {
    std::string method;
    std::int64_t cents = 0;
};

struct TicketInput {
    std::string language = "es";  // "es" or "fr"
    std::string currency;
    std::string trade_name, legal_name, tax_id, address_line, postal_code, city, phone, rc, footer;
    std::string tax_name;
    std::string number;
    std::string sold_at;  // already written in the store's local time
    std::string served_by;
    std::vector<TicketLine> lines;
    std::vector<TicketTax> taxes;
    std::vector<TicketPayment> payments;
    std::int64_t total = 0, stamp = 0, amount_due = 0, change = 0;
    std::int64_t tendered = -1;  // -1 when no cash was tendered
    bool offline = false;
};

std::string formatMoney(std::int64_t cents, const std::string& currency);
std::string formatPercent(double percent);
std::string saleTicket(const TicketInput& input, int columns);

}  // namespace demo::escpos
