#pragma once
// Pictures of widgets for a person to look at, kept only when the environment
// variable QUELVO_SCREENSHOTS names a folder to write them to.

#include <QCoreApplication>
#include <QString>
#include <QWidget>

namespace test {

// Saves `widget` as <folder>/<name>.png once the pending layouts and paints
// have run; does nothing when no folder is named.
inline void screenshot(QWidget& widget, const QString& name) {
    const QByteArray dir = qgetenv("QUELVO_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QCoreApplication::processEvents();
    widget.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace test
