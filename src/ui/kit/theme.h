#pragma once
// The till's look: the embedded typefaces (Inter for Latin text, Noto Sans
// Arabic for Arabic script) and a touch-first base style with large targets.

#include <QString>
#include <QStringList>

class QApplication;

namespace theme {

// Height in pixels of every pressable control and entry field.
inline constexpr int kTouchTarget = 48;
// Base text size in pixels.
inline constexpr int kBaseTextPx = 16;

// The palette every screen draws from.
inline constexpr const char* kInk = "#111827";      // text
inline constexpr const char* kMuted = "#4b5563";    // captions, hints
inline constexpr const char* kLine = "#d1d5db";     // borders of controls
inline constexpr const char* kAccent = "#2563eb";   // focus, chosen, links
inline constexpr const char* kCanvas = "#f3f4f6";   // behind cards
inline constexpr const char* kDanger = "#dc2626";   // what cannot be undone

// Type scale in pixels: headings of a screen, of a section, body, captions.
inline constexpr int kTitlePx = 26;
inline constexpr int kSectionPx = 20;
inline constexpr int kCaptionPx = 15;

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
