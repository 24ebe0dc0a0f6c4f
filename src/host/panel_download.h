#pragma once
// Where a file downloaded from the panel window is saved: always directly in
// the user's downloads folder, under the name the page suggested made safe.
// The suggestion comes from the web page, so it may carry folders, "..",
// a drive, characters a file system refuses or a name that hides itself.

#include <QString>

namespace host {

// The file name to save `suggested` under: its last path component without
// control characters, characters refused by common file systems, leading dots
// and spaces, or trailing dots and spaces; at most 120 characters (keeping the
// extension); "descarga" when nothing is left.
QString panelDownloadName(const QString& suggested);

// The full path in `folder` for `suggested`: panelDownloadName, with " (2)",
// " (3)" … before the extension while a file of that name already exists.
QString panelDownloadPath(const QString& folder, const QString& suggested);

}  // namespace host
