#pragma once
// The till's look: the embedded typefaces (Inter for Latin text, Noto Sans
// Arabic for Arabic script) and a touch-first base style with large targets.

#include <QStringList>

class QApplication;

namespace theme {

// Height in pixels of every pressable control and entry field.
inline constexpr int kTouchTarget = 48;
// Base text size in pixels.
inline constexpr int kBaseTextPx = 16;

// Registers the fonts compiled into the program; answers the families that
// loaded (once loaded, later calls answer the same list).
QStringList registerFonts();

// The application font's families in fallback order: Inter first, then Noto
// Sans Arabic for the glyphs Inter lacks.
QStringList fontFamilies();

// Registers the fonts and sets the application font and the base style sheet.
void apply(QApplication& app);

}  // namespace theme
