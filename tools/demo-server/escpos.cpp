/*
 * Renders a sale as the byte stream of an ESC/POS receipt printer. saleTicket feeds labels,
 * formatted amounts and shop details to a Builder, whose methods append commands and text to one
 * buffer in call order; bold, size and alignment stay in force until changed. Text is converted to
 * code page 858 before it is measured, so one byte stands for one character. The Base64 encoder is
 * separate and works on any bytes.
 */
#include "escpos.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace demo::escpos {

namespace {

// Code points of bytes 0x80..0xFF in code page 858.
constexpr char32_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x20AC, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Inverts the table once, on first use: the first entry, 0x00C7, maps back to byte 0x80.
const std::map<char32_t, char>& reverseTable() {
    static const std::map<char32_t, char> table = [] {
        std::map<char32_t, char> t;
        for (int i = 0; i < 128; ++i) t[kUpperHalf[i]] = static_cast<char>(0x80 + i);
        return t;
    }();
    return table;
}

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits tell how many bytes follow; -1 marks a byte that cannot start
        // a character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A stray byte or a sequence cut off by the end of the text gives one "?" and moves on a
        // single byte, so the loop always advances and never reads past the end.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(U'?');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload. For C3 A9, extra is 1, the mask is 0x1F and C3
        // leaves 3; then 3 * 64 + 0x29 gives 0xE9, "é".
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

const char* label(const std::string& language, const std::string& key) {
    static const std::map<std::string, std::pair<const char*, const char*>> labels = {
        {"title", {"FACTURA SIMPLIFICADA", "TICKET DE CAISSE"}},
        {"number", {"Núm.", "N°"}},
        {"date", {"Fecha", "Date"}},
        {"served", {"Le atendió", "Servi par"}},
        {"total", {"TOTAL", "TOTAL"}},
        {"base", {"Base", "HT"}},
        {"tax", {"Cuota", "TVA"}},
        {"stamp", {"Timbre", "Droit de timbre"}},
        {"cash", {"Efectivo", "Espèces"}},
        {"card", {"Tarjeta", "Carte"}},
        {"transfer", {"Transferencia", "Virement"}},
        {"cheque", {"Cheque", "Chèque"}},
        {"other", {"Otro", "Autre"}},
        {"tendered", {"Entregado", "Reçu"}},
        {"change", {"Cambio", "Rendu"}},
        {"included", {"IVA incluido", "TVA incluse"}},
        {"taxid", {"NIF", "NIF"}},
        {"offline", {"Emitido sin conexión", "Émis hors connexion"}},
        {"discount", {"Dto.", "Remise"}},
        {"thanks", {"Gracias por su compra", "Merci de votre visite"}},
    };
    // saleTicket also looks up payment methods here, so an unknown method prints its amount with
    // an empty label. Languages other than "fr" get the Spanish text.
    const auto it = labels.find(key);
    if (it == labels.end()) return "";
    return language == "fr" ? it->second.second : it->second.first;
}

}  // namespace

// Each decoded character becomes exactly one byte, which lets wrap and pair use size() as the
// text's width.
std::string toCp858(const std::string& utf8) {
    std::string out;
    for (char32_t cp : decodeUtf8(utf8)) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        const auto& table = reverseTable();
        const auto it = table.find(cp);
        out.push_back(it != table.end() ? it->second : '?');
    }
    return out;
}

std::string base64(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three: 4 bytes need 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        // One byte left over gives two characters and two "=": "M" (0x4D) splits into 19 and 16,
        // so "TQ==".
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// ESC @ resets the printer and must come before ESC t, which selects the code page, or the reset
// would undo it. The column count must be positive, since wrap cuts long words by that many bytes.
Builder::Builder(int columns) : m_columns(columns) { m_bytes = "\x1b\x40\x1b\x74\x13"; }

Builder& Builder::align(int how) {
    m_bytes += "\x1b\x61";
    m_bytes.push_back(static_cast<char>(how));
    return *this;
}

Builder& Builder::bold(bool on) {
    m_bytes += "\x1b\x45";
    m_bytes.push_back(on ? 1 : 0);
    return *this;
}

Builder& Builder::big(bool on) {
    m_bytes += "\x1d\x21";
    // The two halves of 0x11 double width and height; 0 restores normal size.
    m_bytes.push_back(on ? 0x11 : 0);
    return *this;
}

Builder& Builder::line(const std::string& utf8) {
    m_bytes += toCp858(utf8);
    m_bytes.push_back('\n');
    return *this;
}

// Fills lines greedily, breaking at spaces. With 10 columns, "uno dos tres" gives "uno dos" and
// "tres", because 7 + 1 + 4 exceeds 10. Empty text adds nothing, while line() still adds a line
// break.
Builder& Builder::wrap(const std::string& utf8) {
    const std::string text = toCp858(utf8);
    const auto width = static_cast<size_t>(m_columns);
    std::string current;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        while (word.size() > width) {  // a word longer than the paper is cut
            // The pending line goes out first to keep the words in order; what is left of the cut
            // word then joins normal filling.
            if (!current.empty()) {
                m_bytes += current + "\n";
                current.clear();
            }
            m_bytes += word.substr(0, width) + "\n";
            word.erase(0, width);
        }
        // Repeated spaces yield empty words, which are dropped.
        if (word.empty()) continue;
        if (current.empty()) {
            current = word;
        } else if (current.size() + 1 + word.size() <= width) {
            current += " " + word;
        } else {
            m_bytes += current + "\n";
            current = word;
        }
    }
    if (!current.empty()) m_bytes += current + "\n";
    return *this;
}

Builder& Builder::pair(const std::string& left, const std::string& right) {
    const std::string l = toCp858(left);
    // Cutting the right text to the paper width keeps width - r.size() below from wrapping round,
    // as both are unsigned.
    const std::string r = toCp858(right).substr(0, static_cast<size_t>(m_columns));
    const auto width = static_cast<size_t>(m_columns);
    // The extra 1 guarantees a space between the texts. On 32 columns, "TOTAL" and "12,50 €" take
    // 5 and 7 bytes, leaving 20 spaces.
    if (l.size() + r.size() + 1 > width) {
        // Too long for one line: the left text alone, then the right text flush right.
        m_bytes += l.substr(0, width) + "\n" + std::string(width - r.size(), ' ') + r + "\n";
        return *this;
    }
    m_bytes += l + std::string(width - l.size() - r.size(), ' ') + r + "\n";
    return *this;
}

Builder& Builder::rule() {
    m_bytes += std::string(static_cast<size_t>(m_columns), '-') + "\n";
    return *this;
}

Builder& Builder::feed(int lines) {
    m_bytes += "\x1b\x64";
    m_bytes.push_back(static_cast<char>(lines));
    return *this;
}

Builder& Builder::cut() {
    // The length is given because the command ends in a zero byte, which a plain literal would
    // lose.
    m_bytes += std::string("\x1d\x56\x42\x00", 4);
    return *this;
}

std::string formatMoney(std::int64_t cents, const std::string& currency) {
    // The sign is written apart from the digits, or -5 cents would lose it: -5 / 100 is 0, while
    // this gives "-0,05".
    const std::int64_t a = std::llabs(cents);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%lld,%02lld", cents < 0 ? "-" : "", static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    std::string sign = (currency == "eur" || currency == "EUR") ? " €" : " DA";
    return buffer + sign;
}

std::string formatPercent(double percent) {
    char buffer[48];
    // Four decimals at most, with trailing zeros removed: 21 goes "21.0000", "21.", "21 %", and
    // 5.5 ends as "5,5 %".
    std::snprintf(buffer, sizeof buffer, "%.4f", std::round(percent * 10000.0) / 10000.0);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    for (char& c : text) {
        if (c == '.') c = ',';
    }
    return text + " %";
}

std::string saleTicket(const TicketInput& in, int columns) {
    const std::string& lang = in.language;
    auto money = [&](std::int64_t cents) { return formatMoney(cents, in.currency); };
    Builder b(columns);
    b.align(1).bold(true).big(true).wrap(in.trade_name.empty() ? in.legal_name : in.trade_name).big(false).bold(false);
    if (!in.legal_name.empty() && in.legal_name != in.trade_name) b.wrap(in.legal_name);
    if (!in.tax_id.empty()) b.line(std::string(label(lang, "taxid")) + " " + in.tax_id);
    if (!in.rc.empty()) b.line("RC " + in.rc);
    if (!in.address_line.empty()) b.wrap(in.address_line);
    // The space depends on the postal code, so a city alone has no leading blank and two empty
    // fields skip the line.
    const std::string town = in.postal_code + (in.postal_code.empty() ? "" : " ") + in.city;
    if (!town.empty()) b.wrap(town);
    if (!in.phone.empty()) b.line(in.phone);
    b.line().bold(true).line(label(lang, "title")).bold(false).align(0);
    b.pair(label(lang, "number"), in.number);
    b.pair(label(lang, "date"), in.sold_at);
    if (!in.served_by.empty()) b.pair(label(lang, "served"), in.served_by);
    b.rule();
    for (const auto& line : in.lines) {
        b.wrap(line.description);
        b.pair("  " + std::to_string(line.quantity) + " x " + money(line.unit_cents), money(line.amount_cents));
        if (line.discount_percent != 0) b.line("  " + std::string(label(lang, "discount")) + " " + formatPercent(line.discount_percent));
    }
    b.rule().bold(true).big(true).pair(label(lang, "total"), money(in.amount_due)).big(false).bold(false);
    for (const auto& tax : in.taxes) {
        b.pair(in.tax_name + " " + formatPercent(tax.rate) + " " + label(lang, "base"), money(tax.base));
        b.pair("  " + std::string(label(lang, "tax")), money(tax.tax));
    }
    if (in.stamp != 0) b.pair(label(lang, "stamp"), money(in.stamp));
    for (const auto& payment : in.payments) b.pair(label(lang, payment.method.c_str()), money(payment.cents));
    // Zero counts as tendered; only a negative value leaves out both lines.
    if (in.tendered >= 0) {
        b.pair(label(lang, "tendered"), money(in.tendered));
        b.pair(label(lang, "change"), money(in.change));
    }
    b.line(label(lang, "included"));
    if (in.offline) b.line(label(lang, "offline"));
    b.align(1);
    if (!in.footer.empty()) b.wrap(in.footer);
    b.line(label(lang, "thanks")).align(0).feed(3).cut();
    return b.bytes();
}

}  // namespace demo::escpos
