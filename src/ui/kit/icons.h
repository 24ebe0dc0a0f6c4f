#pragma once
// The till's icons: monochrome symbols from the system's icon theme package,
// embedded at build time and tinted here, so one drawing serves every state
// (normal, current, disabled) in the theme's colours.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace icons {

// `name` is the symbol's name without "-symbolic.svg" (e.g. "go-home").
// A symbol missing from the build gives a null pixmap or icon; buttons then
// show their text only.
QPixmap pixmap(const QString& name, int size, const QColor& color);

// An icon drawn in `normal`, and in `checked` for a checked button.
QIcon icon(const QString& name, int size, const QColor& normal, const QColor& checked);

}  // namespace icons
