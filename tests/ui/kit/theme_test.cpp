// The theme's tokens: what a style sheet's `@name` becomes, and that every
// name the screens write is one the theme knows.

#include <gtest/gtest.h>

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "ui/kit/theme.h"

namespace {

TEST(Theme, SheetFillsInColoursFontsRadiiHeightsAndSpacing) {
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"color: @ink;", "color: #111827;"},
        {"background: @paidBg; color: @paidInk;", "background: #dcfce7; color: #166534;"},
        {"QPushButton:pressed { background: @pressed; }",
         "QPushButton:pressed { background: #e5e7eb; }"},
        {"color: @onAccent;", "color: white;"},
        {"#rail QToolButton:hover { background: @railHover; }",
         "#rail QToolButton:hover { background: rgba(255,255,255,0.08); }"},
        {"font-size: @fontBody; font-weight: 700;", "font-size: 16px; font-weight: 700;"},
        {"border-radius: @radiusM;", "border-radius: 12px;"},
        {"min-height: @touch; max-height: @touchKey;", "min-height: 48px; max-height: 64px;"},
        {"border: @hairline solid @line;", "border: 1px solid #d1d5db;"},
        {"padding: @space4 @space12;", "padding: 4px 12px;"},
        // Names run up to the first character that is not a letter or digit.
        {"#%1 { border-radius: @radiusCard}", "#%1 { border-radius: 16px}"},
        {"no tokens at all", "no tokens at all"},
    };
    for (const auto& c : cases) {
        // Compared as std::string so that a mismatch prints as readable text next to its source.
        EXPECT_EQ(theme::sheet(QString::fromUtf8(c.source)).toStdString(), c.expected) << c.source;
    }
}

// The name inkk begins with the known name ink, so this also shows that names are matched whole:
// filling in the shorter one would give #111827k.
TEST(Theme, AnUnknownNameIsLeftAsWrittenAndTheRestStillFilledIn) {
    EXPECT_EQ(theme::sheet(QStringLiteral("color: @inkk; background: @surface;")),
              QStringLiteral("color: @inkk; background: #ffffff;"));
    EXPECT_FALSE(theme::color(QStringLiteral("inkk")).isValid());
}

TEST(Theme, ColourRolesMatchTheirSheetValues) {
    for (const char* role :
         {"ink", "canvas", "accentStrong", "warningIcon", "rail", "online", "offline"}) {
        const QColor colour = theme::color(QString::fromLatin1(role));
        ASSERT_TRUE(colour.isValid()) << role;
        EXPECT_EQ(colour,
                  QColor::fromString(theme::sheet(QStringLiteral("@") + QString::fromLatin1(role))))
            << role;
    }
    EXPECT_EQ(theme::color(QStringLiteral("canvas")), QColor(0xf3, 0xf4, 0xf6));
    EXPECT_EQ(theme::color(QStringLiteral("railCurrentIcon")), QColor(Qt::white));
    // The see-through roles are read with their alpha, as the sheets paint them.
    QColor scrim(15, 23, 42);
    scrim.setAlphaF(0.45f);
    EXPECT_EQ(theme::color(QStringLiteral("scrim")), scrim);
    EXPECT_EQ(theme::color(QStringLiteral("railHover")).alpha(), 20);
}

// A misspelt token would leave its text in a style sheet, which Qt ignores
// without a word; so every `@name` in the screens' sources must be known.
TEST(Theme, EveryTokenTheScreensNameIsKnown) {
    // The lookbehind skips an @ that follows a word character or a dot, so the one inside an
    // e-mail address is not taken for a token. The name ends at the first character that is not a
    // letter or digit, as it does in theme::sheet.
    const QRegularExpression token(QStringLiteral("(?<![\\w.])@([A-Za-z][A-Za-z0-9]*)"));
    int seen = 0;
    QStringList unknown;
    QDirIterator files(QStringLiteral(QUELVO_SOURCE_DIR "/src/ui"), {QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : token.globalMatch(text)) {
            ++seen;
            // A known token is replaced by its value, so one that comes back unchanged is unknown.
            if (theme::sheet(match.captured(0)) == match.captured(0)) {
                // Section -2 keeps the last two parts of the path, giving entries such as
                // "kit/modal.cpp: @inkk".
                unknown << file.fileName().section(QLatin1Char('/'), -2) + QStringLiteral(": ") +
                               match.captured(0);
            }
        }
    }
    // With a wrong folder or a pattern that matches nothing, the list of unknown names would be
    // empty too, and the test would pass without having checked a single token.
    EXPECT_GT(seen, 0);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
