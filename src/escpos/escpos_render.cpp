/*
 * Turns the bytes of an ESC/POS job into a Document of rows, and draws that Document as text or as
 * an image. decode() hands a fresh Printer the whole job: run() walks the bytes, commands change
 * the style and code page it holds, and printable bytes collect in one open row until a line feed,
 * a full line, a paper feed or a cut moves it to the document. Drawer pulses and cuts become rows
 * of their own. Unknown or cut-off commands are reported in the document's warnings instead of
 * failing. renderText() and renderImage() only read the finished Document and share the same
 * alignment padding.
 */
#include "escpos/escpos_render.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace escpos {

namespace {

// Code page 858, bytes 0x80 to 0xFF (code page 850 with the euro sign at 0xD5).
constexpr char16_t kCp858High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x20AC, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// The ESC t parameter that selects code page 858; with any other table put() does not map bytes
// from 0x80 up.
constexpr int kCodePage858 = 19;

QString hexByte(unsigned char b) {
    return QStringLiteral("0x%1").arg(b, 2, 16, QLatin1Char('0'));
}

// The printer's state while it reads a job.
class Printer {
public:
    explicit Printer(int columns) { m_doc.columns = std::max(columns, 1); }

    // Ends the job: text still waiting for a line feed is added as a last row, with a warning, so
    // it is not lost. The document is moved out, so call this once, after run().
    Document finish() {
        if (!m_row.glyphs.empty()) {
            m_doc.warnings.append(QStringLiteral("text left in the buffer without a line feed"));
            flush();
        }
        return std::move(m_doc);
    }

    void run(const QByteArray& job) {
        // Read as unsigned, so bytes from 0x80 up stay 128 to 255 and -1 is free to mean the end
        // of the job.
        const auto* data = reinterpret_cast<const unsigned char*>(job.constData());
        const qsizetype size = job.size();
        qsizetype i = 0;
        // The byte at `i + k`, or -1 past the end of the job.
        auto at = [&](qsizetype k) -> int { return i + k < size ? data[i + k] : -1; };
        // Moving i to the end is what stops the outer loop, because a break inside the ESC switch
        // leaves only the switch.
        auto truncated = [&](const char* name) {
            m_doc.warnings.append(QStringLiteral("job ends inside %1").arg(QLatin1String(name)));
            i = size;
        };
        while (i < size) {
            const unsigned char b = data[i];
            if (b == 0x1B) {
                const int cmd = at(1);
                if (cmd < 0) {
                    truncated("ESC");
                    break;
                }
                // Commands with one parameter byte.
                auto param = [&](const char* name) -> int {
                    // Gives the byte after the command and steps over all three bytes, or gives -1
                    // with i already at the end; callers must then leave their state alone.
                    const int n = at(2);
                    if (n < 0) {
                        truncated(name);
                        return -1;
                    }
                    i += 3;
                    return n;
                };
                switch (cmd) {
                    case '@':
                        // Drops text not yet printed and returns to the defaults, but keeps
                        // finished rows and warnings. The code page goes back to 0 too, so a job
                        // has to select table 19 again after ESC @ before it prints accents.
                        m_row = Row{};
                        m_align = Align::Left;
                        m_bold = false;
                        m_width = m_height = 1;
                        m_codePage = 0;
                        i += 2;
                        break;
                    case 't': {
                        const int n = param("ESC t");
                        if (n >= 0) m_codePage = n;
                        break;
                    }
                    case 'a': {
                        // Takes the number or its ASCII digit: 1 and '1' (0x31) both centre. Other
                        // values fall back to left.
                        const int n = param("ESC a");
                        if (n >= 0)
                            m_align = (n == 1 || n == '1')   ? Align::Center
                                      : (n == 2 || n == '2') ? Align::Right
                                                             : Align::Left;
                        break;
                    }
                    case 'E': {
                        const int n = param("ESC E");
                        if (n >= 0) m_bold = (n & 1) != 0;
                        break;
                    }
                    case '!': {
                        // One byte sets all three styles, so a clear bit switches its style off:
                        // 0x30 gives double width and height without bold, and 0 returns to
                        // normal.
                        const int n = param("ESC !");
                        if (n >= 0) {
                            m_bold = (n & 0x08) != 0;
                            m_height = (n & 0x10) ? 2 : 1;
                            m_width = (n & 0x20) ? 2 : 1;
                        }
                        break;
                    }
                    case 'd': {
                        const int n = param("ESC d");
                        if (n >= 0) {
                            // Waiting text goes out as its own row before the feed: with n = 3 the
                            // document gains that row and three empty ones, and with n = 0 just
                            // the text.
                            if (!m_row.glyphs.empty()) flush();
                            for (int k = 0; k < n; ++k) flush();
                        }
                        break;
                    }
                    case 'p': {
                        const int m = at(2), on = at(3), off = at(4);
                        if (off < 0) {
                            truncated("ESC p");
                            break;
                        }
                        // The pulse is added at once, so it comes before text still waiting in the
                        // open row. Times count in units of 2 ms: 25 and 250 give 50 ms on and 500
                        // ms off.
                        Row pulse;
                        pulse.kind = Row::Kind::Drawer;
                        pulse.pin = (m == 1 || m == '1') ? 5 : 2;
                        pulse.onMs = on * 2;
                        pulse.offMs = off * 2;
                        m_doc.rows.push_back(pulse);
                        i += 5;
                        break;
                    }
                    // These have no effect on the layout; the parameter is still consumed, or it
                    // would be read as the next byte of the text.
                    case '-':
                    case 'G':
                    case 'M':
                    case '{':
                    case '3':
                    case 'J':
                    case 'R':
                    case 'V':
                        param("a one-byte ESC command");
                        break;
                    case '2':
                        i += 2;
                        break;
                    default:
                        // The length of an unknown command cannot be told, so two bytes are
                        // skipped and whatever follows is read as ordinary input.
                        m_doc.warnings.append(QStringLiteral("unknown command ESC %1")
                                                  .arg(hexByte(static_cast<unsigned char>(cmd))));
                        i += 2;
                        break;
                }
            } else if (b == 0x1D) {
                const int cmd = at(1);
                if (cmd < 0) {
                    truncated("GS");
                    break;
                }
                if (cmd == '!') {
                    const int n = at(2);
                    if (n < 0) {
                        truncated("GS !");
                        break;
                    }
                    // Bits 4 to 6 hold the width and bits 0 to 2 the height, each one less than
                    // the scale: 0x11 gives 2 by 2, 0x70 gives 8 wide and 1 high.
                    m_width = ((n >> 4) & 7) + 1;
                    m_height = (n & 7) + 1;
                    i += 3;
                } else if (cmd == 'V') {
                    const int m = at(2);
                    if (m < 0) {
                        truncated("GS V");
                        break;
                    }
                    // Text before the cut must become a row first, or it would appear below the
                    // cut mark.
                    if (!m_row.glyphs.empty()) flush();
                    // Modes 65 and 66 carry one more parameter byte; skipping it keeps it out of
                    // the text. Every mode gives the same cut row.
                    if (m == 65 || m == 66) {
                        const int n = at(3);
                        if (n < 0) {
                            truncated("GS V");
                            break;
                        }
                        i += 4;
                    } else {
                        i += 3;
                    }
                    Row cut;
                    cut.kind = Row::Kind::Cut;
                    m_doc.rows.push_back(cut);
                } else if (cmd == 'B' || cmd == 'H' || cmd == 'f' || cmd == 'h' || cmd == 'w') {
                    if (at(2) < 0) {
                        truncated("a one-byte GS command");
                        break;
                    }
                    i += 3;
                } else if (cmd == 'L' || cmd == 'W') {
                    if (at(3) < 0) {
                        truncated("a two-byte GS command");
                        break;
                    }
                    i += 4;
                } else {
                    m_doc.warnings.append(QStringLiteral("unknown command GS %1")
                                              .arg(hexByte(static_cast<unsigned char>(cmd))));
                    i += 2;
                }
            } else if (b == '\n') {
                flush();
                ++i;
            } else if (b < 0x20 || b == 0x7F) {
                ++i;  // carriage return and other controls print nothing
            } else {
                put(b);
                ++i;
            }
        }
    }

private:
    void put(unsigned char b) {
        char32_t ch = b;
        if (b >= 0x80) {
            if (m_codePage == kCodePage858) {
                ch = cp858ToUnicode(b);
            } else {
                // A question mark holds the column of a character that is not mapped.
                ch = U'?';
                if (!m_warnedCodePage) {
                    m_doc.warnings.append(
                        QStringLiteral(
                            "byte %1 printed with code page table %2, not 858 (table 19)")
                            .arg(hexByte(b))
                            .arg(m_codePage));
                    m_warnedCodePage = true;
                }
            }
        }
        // The first glyph fixes the row's alignment, so an ESC a in the middle of a line counts
        // from the next row.
        if (m_row.glyphs.empty()) m_row.align = m_align;
        // The printer starts a new line when the character does not fit.
        if (!m_row.glyphs.empty() && m_row.columns() + m_width > m_doc.columns) {
            // On 48 columns, 47 used plus a double-width glyph makes 49, so the glyph opens a new
            // row. A glyph wider than the paper still goes on an empty row, since an empty row is
            // not flushed here.
            flush();
            m_row.align = m_align;
        }
        m_row.glyphs.push_back(Glyph{ch, m_bold, m_width, m_height});
    }

    void flush() {
        if (m_row.glyphs.empty()) m_row.align = m_align;
        m_doc.rows.push_back(std::move(m_row));
        m_row = Row{};
    }

    Document m_doc;
    Row m_row;
    Align m_align = Align::Left;
    bool m_bold = false;
    int m_width = 1;
    int m_height = 1;
    int m_codePage = 0;
    // ESC @ leaves it set, which keeps the code page warning to one for each job.
    bool m_warnedCodePage = false;
};

QString drawerText(const Row& row) {
    return QStringLiteral("drawer pin %1: %2 ms on, %3 ms off")
        .arg(row.pin)
        .arg(row.onMs)
        .arg(row.offMs);
}

// Free columns to the left of the text. On 48 columns a centred row of 11 gets 37 / 2 = 18, the
// odd column staying on the right; a row wider than the paper gets 0.
int padding(const Row& row, int columns) {
    const int free = std::max(columns - row.columns(), 0);
    switch (row.align) {
        case Align::Center:
            return free / 2;
        case Align::Right:
            return free;
        case Align::Left:
            break;
    }
    return 0;
}

}  // namespace

int Row::columns() const {
    int n = 0;
    for (const auto& g : glyphs) n += g.widthScale;
    return n;
}

int Row::height() const {
    int h = 1;
    for (const auto& g : glyphs) h = std::max(h, g.heightScale);
    return h;
}

QString Row::text() const {
    QString s;
    for (const auto& g : glyphs) s += QString::fromUcs4(&g.ch, 1);
    return s;
}

int Document::cuts() const {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                          [](const Row& r) { return r.kind == Row::Kind::Cut; }));
}

int Document::drawerPulses() const {
    return static_cast<int>(std::count_if(
        rows.begin(), rows.end(), [](const Row& r) { return r.kind == Row::Kind::Drawer; }));
}

// The lower half is ASCII and maps to itself; the table starts at 0x80, so 0xD5 reads entry 85,
// the euro sign.
char32_t cp858ToUnicode(unsigned char byte) {
    return byte < 0x80 ? byte : kCp858High[byte - 0x80];
}

Document decode(const QByteArray& job, int columns) {
    Printer printer(columns);
    printer.run(job);
    return printer.finish();
}

QString renderText(const Document& document) {
    QString out;
    for (const Row& row : document.rows) {
        switch (row.kind) {
            case Row::Kind::Cut:
                out += QStringLiteral("<< cut >>");
                break;
            case Row::Kind::Drawer:
                out += QStringLiteral("<< %1 >>").arg(drawerText(row));
                break;
            case Row::Kind::Text: {
                QString line =
                    QString(padding(row, document.columns), QLatin1Char(' ')) + row.text();
                while (line.endsWith(QLatin1Char(' '))) line.chop(1);
                out += line;
                break;
            }
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QImage renderImage(const Document& document) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(18);
    QFont boldFont = font;
    boldFont.setBold(true);
    // Normal-weight metrics set one cell size for bold glyphs too, which keeps the columns
    // aligned.
    const QFontMetrics metrics(font);
    const int cellW = std::max(metrics.horizontalAdvance(QLatin1Char('M')), 1);
    const int lineH = metrics.height() + 2;
    const int margin = 16;
    const int markH = lineH + 8;

    // Adds up the same heights the drawing loop below advances y by; change one and the other must
    // follow, or rows run off the image.
    int height = 2 * margin;
    for (const Row& row : document.rows)
        height += row.kind == Row::Kind::Text ? row.height() * lineH : markH;
    const int width = document.columns * cellW + 2 * margin;

    // Tall enough for one text line even when the document has no rows.
    QImage image(width, std::max(height, 2 * margin + lineH), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    int y = margin;
    for (const Row& row : document.rows) {
        if (row.kind == Row::Kind::Cut) {
            QPen pen(Qt::darkGray, 2, Qt::DashLine);
            p.setPen(pen);
            const int mid = y + markH / 2;
            p.drawLine(0, mid, width, mid);
            p.setFont(font);
            p.setPen(Qt::darkGray);
            const QString label = QStringLiteral(" cut ");
            const int labelW = metrics.horizontalAdvance(label);
            p.fillRect(QRect(margin, y + 4, labelW, markH - 8), Qt::white);
            p.drawText(QRect(margin, y + 4, labelW, markH - 8), Qt::AlignCenter, label);
            y += markH;
            continue;
        }
        if (row.kind == Row::Kind::Drawer) {
            const QRect box(margin, y + 3, width - 2 * margin, markH - 6);
            p.fillRect(box, QColor(30, 30, 30));
            p.setPen(Qt::white);
            p.setFont(boldFont);
            p.drawText(box, Qt::AlignCenter, drawerText(row).toUpper());
            y += markH;
            continue;
        }
        const int rowH = row.height() * lineH;
        int x = margin + padding(row, document.columns) * cellW;
        p.setPen(Qt::black);
        for (const Glyph& g : row.glyphs) {
            p.save();
            p.setFont(g.bold ? boldFont : font);
            // Characters sit on the row's baseline, scaled like the printer does.
            p.translate(x, y + rowH - g.heightScale * lineH);
            // Scaling after the shift leaves x and y in image pixels. In a row two lines high, a
            // normal glyph is shifted down one lineH and a double one by 0, so both end at the
            // same bottom edge.
            p.scale(g.widthScale, g.heightScale);
            p.drawText(QRect(0, 0, cellW, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromUcs4(&g.ch, 1));
            p.restore();
            x += g.widthScale * cellW;
        }
        y += rowH;
    }
    // Ends painting before the image is returned, so no painter is still active on it.
    p.end();
    return image;
}

}  // namespace escpos
