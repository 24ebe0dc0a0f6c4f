#pragma once
// Receipt printer jobs built on the device: ESC/POS command bytes with every
// text encoded for code page 858 (multilingual Latin with the euro sign).
//
// The builder only appends bytes; the jobs below (test ticket, drawer pulse,
// sale ticket) lay out their lines with it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace selling {

// Paper widths in columns: 80 mm paper and 58 mm paper.
inline constexpr int kWideColumns = 48;
inline constexpr int kNarrowColumns = 32;

// The bytes of `text` for code page 858: printable ASCII as itself, a line
// feed as 10, the accented letters and signs of the code page as their byte,
// any other character without its accents when that leaves one printable
// ASCII letter (ã → a), and "?" for everything else.
QByteArray encodeCp858(const QString& text);

// The printed lines of `text` word-wrapped at `width` columns (never empty:
// a blank text gives one empty line).
QStringList wrapText(const QString& text, int width);

// `left` and `right` on one line of `width` columns, at least one space
// between them; `left` is cut so that the whole of `right` still fits.
QString pairText(const QString& left, const QString& right, int width);

class TicketBuilder {
public:
    enum class Align { Left, Center, Right };

    // Starts the job: initialise the printer and select code page 858.
    explicit TicketBuilder(int width = kWideColumns);

    int width() const { return m_width; }

    TicketBuilder& align(Align alignment);
    TicketBuilder& bold(bool on);
    // Double width and double height, or back to the normal size.
    TicketBuilder& big(bool on);
    TicketBuilder& line(const QString& text = QString());
    TicketBuilder& wrap(const QString& text);
    TicketBuilder& pair(const QString& left, const QString& right);
    TicketBuilder& rule();
    TicketBuilder& feed(int lines = 3);
    // Feed to the cutter and make a partial cut.
    TicketBuilder& cut();
    // Pulse the cash drawer on connector pin 2 (50 ms on, 500 ms off).
    TicketBuilder& drawer();

    QByteArray build() const { return m_bytes; }

private:
    int m_width;
    QByteArray m_bytes;
};

// The settings screen's test page at `width` columns, in "es" or "fr".
QByteArray buildTestTicket(int width = kWideColumns, const QString& lang = QStringLiteral("es"));

// A job that only opens the cash drawer: nothing is printed and nothing is cut.
QByteArray buildDrawerPulse();

// The date and time of a sale as the ticket prints it, "13/12/2025, 08:46":
// the moment in the store's IANA time zone (UTC when the zone is unknown),
// day first, on the 24-hour clock, whatever the ticket language.
QString formatTicketDate(const QDateTime& moment, const QString& timeZone);

// The ticket language of a store: French in Algeria, Spanish everywhere else.
QString ticketLanguage(const QString& country);

// A label of the printed ticket ("title", "total", "cash"…) in the ticket
// language; an empty text when there is no such label.
QString ticketLabel(const QString& lang, const QString& key);

}  // namespace selling
