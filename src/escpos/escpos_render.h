#pragma once
// Reads an ESC/POS job the way a receipt printer does and lays it out as the
// rows the printer would print: text with alignment, bold and character size,
// plus marks for the cutter and the drawer pulse. The same layout is written
// as plain text or painted as an image, for the printer simulator and for a
// ticket preview.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class QImage;

namespace escpos {

enum class Align { Left, Center, Right };

struct Glyph {
    char32_t ch = U' ';
    bool bold = false;
    int widthScale = 1;   // columns taken by this character
    int heightScale = 1;  // text lines taken by this character
};

struct Row {
    enum class Kind { Text, Cut, Drawer };
    Kind kind = Kind::Text;
    Align align = Align::Left;
    std::vector<Glyph> glyphs;
    // For Kind::Drawer: the connector pin (2 or 5) and the pulse times in ms.
    int pin = 0;
    int onMs = 0;
    int offMs = 0;

    int columns() const;   // printed width in normal columns
    int height() const;    // text lines, at least 1
    QString text() const;  // the characters, one per glyph
};

struct Document {
    int columns = 48;
    std::vector<Row> rows;
    // Things a real printer would not print as expected: an unknown command,
    // a code page other than 858, text outside any initialised job.
    QStringList warnings;

    int cuts() const;
    int drawerPulses() const;
};

// The character of code page 858 for `byte` (0 to 255).
char32_t cp858ToUnicode(unsigned char byte);

// Runs the job's bytes through a printer of `columns` normal-size columns.
Document decode(const QByteArray& job, int columns = 48);

// One line of text per printed row: alignment padding in normal columns (a
// double-width character takes two of them but is written once), trailing
// spaces dropped, and "<< cut >>" / "<< drawer pin 2: 50 ms on, 500 ms off >>"
// for the marks.
QString renderText(const Document& document);

// The printed paper as an image: black text on white in a fixed-pitch font,
// bold and double size as printed, a dashed scissors line for each cut and a
// framed mark for each drawer pulse. Needs a QGuiApplication.
QImage renderImage(const Document& document);

}  // namespace escpos
