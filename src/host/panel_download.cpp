/*
 * Reduces a suggested name to one plain file name, then finds a path for it that is not yet taken
 * in the folder. Cleaning comes before the join with the folder, so no separator from the
 * suggestion reaches the path. Its steps run in order: cut, filter, trim, shorten, fill in an
 * empty name, mark device names.
 */
#include "host/panel_download.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace host {

namespace {

constexpr int kMaxName = 120;

bool refused(QChar c) {
    static const QString kRefused = QStringLiteral("<>:\"/\\|?*");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || kRefused.contains(c) ||
           c.category() == QChar::Other_Format;  // bidirectional overrides hide the extension
}

// The name split before its extension ("ventas.csv" → "ventas", ".csv").
std::pair<QString, QString> splitExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot (-1) or a dot at index 0 means no extension, so a non-empty name keeps a non-empty
    // stem.
    if (dot <= 0) return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

// Names Windows keeps for devices, with any extension ("NUL.txt").
bool deviceName(const QString& stem) {
    static const QStringList kNames = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                       QStringLiteral("NUL")};
    const QString upper = stem.toUpper();
    if (kNames.contains(upper)) return true;
    return upper.size() == 4 && (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT"))) &&
           upper[3] >= QLatin1Char('1') && upper[3] <= QLatin1Char('9');
}

}  // namespace

QString panelDownloadName(const QString& suggested) {
    // Only what follows the last separator of either kind.
    QString name = suggested;
    // A missing separator gives -1, so the larger index is the last one present: "a/b\c.csv"
    // leaves "c.csv".
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    QString clean;
    for (QChar c : name) {
        if (!refused(c)) clean.append(c);
    }
    while (!clean.isEmpty() && (clean.front() == QLatin1Char('.') || clean.front().isSpace())) clean.remove(0, 1);
    while (!clean.isEmpty() && (clean.back() == QLatin1Char('.') || clean.back().isSpace())) clean.chop(1);
    if (clean.size() > kMaxName) {
        auto [stem, extension] = splitExtension(clean);
        // The 16 includes the dot. With ".csv" the stem keeps 120 - 4 = 116 characters.
        if (extension.size() > 16) extension.clear();
        clean = stem.left(kMaxName - extension.size()) + extension;
    }
    if (clean.isEmpty()) clean = QStringLiteral("descarga");
    // Tested on the final stem, whatever the case: "nul.txt" becomes "_nul.txt".
    if (deviceName(splitExtension(clean).first)) clean.prepend(QLatin1Char('_'));
    return clean;
}

QString panelDownloadPath(const QString& folder, const QString& suggested) {
    const QDir dir(folder);
    const QString name = panelDownloadName(suggested);
    QString candidate = dir.filePath(name);
    const auto [stem, extension] = splitExtension(name);
    // The unnumbered file counts as the first, so numbering starts at 2.
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = dir.filePath(stem + QStringLiteral(" (%1)").arg(n) + extension);
    }
    return candidate;
}

}  // namespace host
