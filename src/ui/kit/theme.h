#pragma once
// The till's look: the embedded typefaces (Inter for Latin text, Noto Sans
// Arabic for Arabic script) and a touch-first base style with large targets.

#include <QColor>
#include <QString>
#include <QStringList>

class QApplication;

namespace theme {

// Height in pixels of every pressable control and entry field.
inline constexpr int kTouchTarget = 48;
// An entry field a little lower, as in the style sheets (@fieldHeight).
inline constexpr int kFieldHeight = kTouchTarget - 4;
// The larger targets of the main actions and keypads (@touchL, @touchXl,
// @touchXxl, @touchKey).
inline constexpr int kTouchL = 52;
inline constexpr int kTouchXl = 56;
inline constexpr int kTouchXxl = 60;
inline constexpr int kTouchKey = 64;
// A hairline: dividers and the thinnest borders (@hairline).
inline constexpr int kHairline = 1;
// Radii of round shapes, whose side is twice their radius: a status dot
// (@radiusDot), a progress bar (@radiusBar), an initials badge (@radiusPill).
inline constexpr int kRadiusDot = 6;
inline constexpr int kRadiusBar = 7;
inline constexpr int kRadiusPill = 22;
// The shadow under a raised card (an open modal): how far it fades out around
// the card's edge and how far it falls below it; its colour is @shadow.
inline constexpr int kShadowSpread = 24;
inline constexpr int kShadowDrop = 8;
// The size the window opens at, and the smallest screen the till supports:
// every screen and dialog fits in it.
inline constexpr int kWindowWidth = 1366;
inline constexpr int kWindowHeight = 800;
inline constexpr int kSmallestWidth = 1024;
inline constexpr int kSmallestHeight = 640;

// The spacing steps in pixels of the layouts' gaps and margins, the same
// steps as the style sheets' @space2 … @space48: screens name a step rather
// than write a number, so that gaps stay on the one scale.
inline constexpr int kSpace2 = 2;
inline constexpr int kSpace3 = 3;
inline constexpr int kSpace4 = 4;
inline constexpr int kSpace5 = 5;
inline constexpr int kSpace6 = 6;
inline constexpr int kSpace8 = 8;
inline constexpr int kSpace10 = 10;
inline constexpr int kSpace12 = 12;
inline constexpr int kSpace14 = 14;
inline constexpr int kSpace16 = 16;
inline constexpr int kSpace18 = 18;
inline constexpr int kSpace20 = 20;
inline constexpr int kSpace22 = 22;
inline constexpr int kSpace24 = 24;
inline constexpr int kSpace28 = 28;
inline constexpr int kSpace32 = 32;
inline constexpr int kSpace36 = 36;
inline constexpr int kSpace40 = 40;
inline constexpr int kSpace48 = 48;
inline constexpr int kSpaceSteps[] = {kSpace2,  kSpace3,  kSpace4,  kSpace5,  kSpace6,
                                      kSpace8,  kSpace10, kSpace12, kSpace14, kSpace16,
                                      kSpace18, kSpace20, kSpace22, kSpace24, kSpace28,
                                      kSpace32, kSpace36, kSpace40, kSpace48};
// Base text size in pixels.
inline constexpr int kBaseTextPx = 16;

// The palette every screen draws from: the roles of text, lines and surfaces.
inline constexpr const char* kInk = "#111827";      // text
inline constexpr const char* kBody = "#374151";     // running text, field names
inline constexpr const char* kInkSoft = "#1f2937";  // text on a light card
inline constexpr const char* kMuted = "#4b5563";    // captions, hints
inline constexpr const char* kSubtle = "#6b7280";   // secondary notes
inline constexpr const char* kLine = "#d1d5db";     // borders of controls
inline constexpr const char* kAccent = "#2563eb";   // focus, chosen, links
inline constexpr const char* kCanvas = "#f3f4f6";   // behind cards
inline constexpr const char* kSurface = "#ffffff";  // cards, fields
inline constexpr const char* kDanger = "#dc2626";   // what cannot be undone
// The states a screen shows: an error, something waiting (pending), money
// taken (paid), the connection.
inline constexpr const char* kError = "#b91c1c";
inline constexpr const char* kErrorBg = "#fee2e2";
inline constexpr const char* kPending = "#92400e";
inline constexpr const char* kPendingBg = "#fef3c7";
inline constexpr const char* kWarning = "#f59e0b";
inline constexpr const char* kWarningIcon = "#b45309";
inline constexpr const char* kPaid = "#16a34a";
inline constexpr const char* kPaidInk = "#166534";
inline constexpr const char* kPaidBg = "#dcfce7";
inline constexpr const char* kOnline = "#22c55e";
inline constexpr const char* kOffline = kWarning;
// The dark rail of views down the side of the till.
inline constexpr const char* kRail = "#1e293b";
inline constexpr const char* kRailIcon = "#cbd5e1";
inline constexpr const char* kRailCurrentIcon = "white";
// Its width, the side of its square buttons and of their symbols.
inline constexpr int kRailWidth = 72;
inline constexpr int kRailButton = 54;
inline constexpr int kRailSymbol = 26;
// The symbol of a banner and of a link.
inline constexpr int kBannerSymbol = 24;
inline constexpr int kLinkSymbol = 20;

// Type scale in pixels, from the smallest note to the amount to pay.
inline constexpr int kNotePx = 14;
inline constexpr int kCaptionPx = 15;
inline constexpr int kSectionPx = 20;
inline constexpr int kTitlePx = 26;

// A style sheet with the theme's tokens filled in: `@name` stands for a
// colour role ("@accent", "@error", "@paidBg"), a font step ("@fontBody"), a
// radius ("@radiusM"), a control height ("@touch") or a spacing step
// ("@space12"). The screens write their sheets this way so that every
// colour and size comes from here. An unknown name is left as it is and
// reported, so that a misspelt token shows up in the log, not as a guess.
QString sheet(const QString& source);

// A colour role by its token name (without the `@`); invalid if unknown.
QColor color(const QString& token);

// A white card with a light border grouping one section of a screen; the
// style applies to the widget named `objectName` only, not its children.
QString sectionStyle(const QString& objectName);
// The heading of such a section.
QString sectionTitleStyle();
// One of a few mutually exclusive options (checkable buttons side by side).
QString choiceButtonStyle();
// An entry field of the overlays.
QString fieldStyle();

// Registers the fonts compiled into the program; answers the families that
// loaded (once loaded, later calls answer the same list).
QStringList registerFonts();

// The application font's families in fallback order: Inter first, then Noto
// Sans Arabic for the glyphs Inter lacks.
QStringList fontFamilies();

// Registers the fonts and sets the application font and the base style sheet.
void apply(QApplication& app);

}  // namespace theme
