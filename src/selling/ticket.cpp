/*
 * Lays text out in fixed columns and turns it into ESC/POS bytes. TicketBuilder appends to one
 * buffer in call order; its text calls all end in line(), which encodes through encodeCp858() and
 * adds the line feed, while wrapText() and pairText() do the column arithmetic beforehand. The
 * printer holds alignment, bold and size until they change, so the order of calls decides how a
 * line looks. The functions at the end supply dates, language and labels.
 */
#include "selling/ticket.h"

#include <QChar>
#include <QTimeZone>
#include <algorithm>
#include <string>

namespace selling {

namespace {

// The characters the ticket prints with their own glyph, and their byte in
// code page 858. Other characters of the code page (ß, ×, box drawing…) are
// deliberately left out: printers differ on them.
struct Cp858Entry {
    char32_t codePoint;
    unsigned char byte;
};
constexpr Cp858Entry kCp858[] = {
    {0x00C7, 0x80}, {0x00FC, 0x81}, {0x00E9, 0x82}, {0x00E2, 0x83}, {0x00E4, 0x84}, {0x00E0, 0x85},
    {0x00E5, 0x86}, {0x00E7, 0x87}, {0x00EA, 0x88}, {0x00EB, 0x89}, {0x00E8, 0x8A}, {0x00EF, 0x8B},
    {0x00EE, 0x8C}, {0x00EC, 0x8D}, {0x00C4, 0x8E}, {0x00C5, 0x8F}, {0x00C9, 0x90}, {0x00E6, 0x91},
    {0x00C6, 0x92}, {0x00F4, 0x93}, {0x00F6, 0x94}, {0x00F2, 0x95}, {0x00FB, 0x96}, {0x00F9, 0x97},
    {0x00FF, 0x98}, {0x00D6, 0x99}, {0x00DC, 0x9A}, {0x00F8, 0x9B}, {0x00A3, 0x9C}, {0x00D8, 0x9D},
    {0x00E1, 0xA0}, {0x00ED, 0xA1}, {0x00F3, 0xA2}, {0x00FA, 0xA3}, {0x00F1, 0xA4}, {0x00D1, 0xA5},
    {0x00AA, 0xA6}, {0x00BA, 0xA7}, {0x00BF, 0xA8}, {0x00A1, 0xAD}, {0x00AB, 0xAE}, {0x00BB, 0xAF},
    {0x00C1, 0xB5}, {0x00C2, 0xB6}, {0x00C0, 0xB7}, {0x20AC, 0xD5}, {0x00CA, 0xD2}, {0x00CB, 0xD3},
    {0x00C8, 0xD4}, {0x00CD, 0xD6}, {0x00CE, 0xD7}, {0x00CF, 0xD8}, {0x00CC, 0xDE}, {0x00D3, 0xE0},
    {0x00D4, 0xE2}, {0x00D2, 0xE3}, {0x00DA, 0xE9}, {0x00DB, 0xEA}, {0x00D9, 0xEB}, {0x00B0, 0xF8},
    {0x00B7, 0xFA},
};

// Returns exactly one byte for each code point. The layout functions count code points as columns,
// so a character that became two bytes or none would shift the right-hand column.
char encodeOne(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<char>(c);
    if (c == 10) return '\n';
    for (const auto& entry : kCp858) {
        if (entry.codePoint == c) return static_cast<char>(entry.byte);
    }
    // Letters with accents the code page lacks print without them.
    const std::u32string decomposed =
        QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D).toStdU32String();
    std::u32string base;
    for (char32_t d : decomposed) {
        // Drops the combining marks: ő splits into o and U+030B and prints as o, while ł has no
        // decomposition and ends as a question mark.
        if (d < 0x0300 || d > 0x036F) base.push_back(d);
    }
    // A lone combining mark leaves the base empty and also falls through to the question mark,
    // which keeps the one-byte rule.
    if (base.size() == 1 && base[0] >= 32 && base[0] <= 126) return static_cast<char>(base[0]);
    return '?';
}

// Layout works on characters (code points), as the printer prints one column
// per encoded character.
std::u32string chars(const QString& text) {
    return text.toStdU32String();
}
QString toQString(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// Line breaks, tabs and no-break spaces count as well, so wrapText() treats them all as ordinary
// gaps between words.
bool isBlank(char32_t c) {
    return QChar::isSpace(c);
}

}  // namespace

QByteArray encodeCp858(const QString& text) {
    QByteArray out;
    const std::u32string codePoints = chars(text);
    out.reserve(static_cast<qsizetype>(codePoints.size()));
    for (char32_t c : codePoints) out.append(encodeOne(c));
    return out;
}

// Fills each line with as many words as fit, one space apart: at width 12, "uno dos tres cuatro"
// gives "uno dos tres" and "cuatro". Runs of blanks shrink to one space, and blanks at either end
// disappear.
QStringList wrapText(const QString& text, int width) {
    const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : chars(text)) {
        if (isBlank(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // word is collected.
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));

    QStringList lines;
    std::u32string current;
    for (const auto& next : words) {
        if (current.empty()) {
            current = next;
        } else if (current.size() + 1 + next.size() <= w) {
            current += U' ';
            current += next;
        } else {
            lines.append(toQString(current));
            current = next;
        }
        // Splits a word longer than the line: at width 4, "abcdefghij" gives "abcd" and "efgh",
        // and "ij" stays in current so that the next word can still join it.
        while (current.size() > w) {
            lines.append(toQString(current.substr(0, w)));
            current.erase(0, w);
        }
    }
    // Empty or blank text still gives one empty line, so wrap() prints a blank row for it.
    if (!current.empty() || lines.isEmpty()) lines.append(toQString(current));
    return lines;
}

// Keeps the right text whole and shortens the left one. At width 20, a left text of 17 characters
// and a right one of 7 leave room for 12, so the left loses 5 and one space separates them.
QString pairText(const QString& left, const QString& right, int width) {
    std::u32string l = chars(left);
    const std::u32string r = chars(right);
    // Signed on purpose: a right text as long as the width or longer makes this negative, where an
    // unsigned value would wrap to a huge one. The left text is then dropped, and the line runs
    // past the width.
    const long long room = static_cast<long long>(width) - static_cast<long long>(r.size()) - 1;
    if (static_cast<long long>(l.size()) > room)
        l.resize(static_cast<std::size_t>(std::max(room, 0LL)));
    const long long gap =
        std::max(1LL, static_cast<long long>(width) - static_cast<long long>(l.size()) -
                          static_cast<long long>(r.size()));
    return toQString(l + std::u32string(static_cast<std::size_t>(gap), U' ') + r);
}

TicketBuilder::TicketBuilder(int width) : m_width(std::max(width, 1)) {
    // ESC @ resets the printer and ESC t 19 selects code page 858, the one encodeOne() writes for,
    // so both must precede any text.
    m_bytes.append("\x1B\x40\x1B\x74\x13", 5);
}

TicketBuilder& TicketBuilder::align(Align alignment) {
    const char n = alignment == Align::Left ? '\x00' : alignment == Align::Center ? '\x01' : '\x02';
    // The value is appended as a single char, so the zero byte for Left is sent too.
    m_bytes.append("\x1B\x61", 2).append(n);
    return *this;
}

TicketBuilder& TicketBuilder::bold(bool on) {
    m_bytes.append("\x1B\x45", 2).append(on ? '\x01' : '\x00');
    return *this;
}

TicketBuilder& TicketBuilder::big(bool on) {
    // 0x11 doubles the width in its high four bits and the height in its low four. m_width stays
    // the same, so wrap() and pair() still count normal columns.
    m_bytes.append("\x1D\x21", 2).append(on ? '\x11' : '\x00');
    return *this;
}

TicketBuilder& TicketBuilder::line(const QString& text) {
    m_bytes.append(encodeCp858(text)).append('\n');
    return *this;
}

TicketBuilder& TicketBuilder::wrap(const QString& text) {
    for (const QString& piece : wrapText(text, m_width)) line(piece);
    return *this;
}

TicketBuilder& TicketBuilder::pair(const QString& left, const QString& right) {
    return line(pairText(left, right, m_width));
}

TicketBuilder& TicketBuilder::rule() {
    return line(QString(m_width, QLatin1Char('-')));
}

TicketBuilder& TicketBuilder::feed(int lines) {
    // The count travels in one byte: 300 is sent as 255, and a negative count as 0.
    m_bytes.append("\x1B\x64", 2).append(static_cast<char>(std::clamp(lines, 0, 255)));
    return *this;
}

TicketBuilder& TicketBuilder::cut() {
    // Feeds the paper to the cutter and makes a partial cut. The length is explicit because the
    // command ends in a zero byte, where a C string would stop.
    m_bytes.append("\x1D\x56\x42\x00", 4);
    return *this;
}

TicketBuilder& TicketBuilder::drawer() {
    // The two last bytes are the pulse times in units of 2 ms: 25 gives 50 ms on and 250 gives 500
    // ms off.
    m_bytes.append("\x1B\x70\x00\x19\xFA", 5);
    return *this;
}

QByteArray buildTestTicket(int width, const QString& lang) {
    TicketBuilder b(width);
    b.align(TicketBuilder::Align::Center).bold(true).line(QStringLiteral("QuelvoPOS")).bold(false);
    b.line(lang == QLatin1String("fr") ? QStringLiteral("Imprimante prête")
                                       : QStringLiteral("Impresora lista"));
    // All of these lie outside ASCII and come from kCp858, so a printer using another code page
    // shows it on this line.
    b.line(QStringLiteral("áéíóú ñ Ñ ç € ¿¡ àèù"));
    b.rule().feed(4).cut();
    return b.build();
}

QByteArray buildDrawerPulse() {
    // The width has no effect here, as no text is laid out.
    return TicketBuilder(kWideColumns).drawer().build();
}

QString formatTicketDate(const QDateTime& moment, const QString& timeZone) {
    const QTimeZone zone(timeZone.toUtf8());
    // An unknown zone name gives an invalid zone, and the time then prints in UTC, not in the
    // device's zone. In Europe/Madrid in July, 22:30 UTC prints as 00:30 of the next day.
    const QDateTime local = zone.isValid() ? moment.toTimeZone(zone) : moment.toUTC();
    return local.toString(QStringLiteral("dd/MM/yyyy, HH:mm"));
}

QString ticketLanguage(const QString& country) {
    return country == QLatin1String("DZ") ? QStringLiteral("fr") : QStringLiteral("es");
}

QString ticketLabel(const QString& lang, const QString& key) {
    struct Label {
        const char* key;
        const char* es;
        const char* fr;
    };
    static const Label kLabels[] = {
        {"title", "FACTURA SIMPLIFICADA", "TICKET DE CAISSE"},
        {"number", "Núm.", "N°"},
        {"date", "Fecha", "Date"},
        {"served", "Le atendió", "Servi par"},
        {"total", "TOTAL", "TOTAL"},
        {"base", "Base", "HT"},
        {"tax", "Cuota", "TVA"},
        {"stamp", "Timbre", "Droit de timbre"},
        {"cash", "Efectivo", "Espèces"},
        {"card", "Tarjeta", "Carte"},
        {"transfer", "Transferencia", "Virement"},
        {"cheque", "Cheque", "Chèque"},
        {"other", "Otro", "Autre"},
        {"tendered", "Entregado", "Reçu"},
        {"change", "Cambio", "Rendu"},
        {"included", "IVA incluido", "TVA incluse"},
        {"taxid", "NIF", "NIF"},
        {"offline", "Emitido sin conexión", "Émis hors connexion"},
        {"discount", "Dto.", "Remise"},
        {"thanks", "Gracias por su compra", "Merci de votre visite"},
    };
    // Any language other than "fr" reads the Spanish column.
    const bool french = lang == QLatin1String("fr");
    for (const auto& label : kLabels) {
        if (key == QLatin1String(label.key)) return QString::fromUtf8(french ? label.fr : label.es);
    }
    // An unknown key prints as nothing, so a new label needs its row in the table before a ticket
    // uses it.
    return QString();
}

}  // namespace selling
