/*
 * Turns the per-user folder's name into a Qt path and, on demand, makes sure a directory stands
 * there.
 */
#include "host/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "host/user_data_folder.h"

namespace host {

QString dataFolderPath() {
    return QString::fromStdString(userDataFolder());
}

QString ensureDataFolder() {
    const QString path = dataFolderPath();
    if (path.isEmpty()) {
        throw std::runtime_error("No App config path was found!");
    }
    QDir dir(path);
    // mkpath creates missing parent folders too; an existing folder skips it, so a repeated call
    // creates nothing.
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        throw std::runtime_error("Couldn't create app config dir");
    }
    if (!QFileInfo(path).isDir()) {
        throw std::runtime_error("Couldn't create app config dir");
    }
    return path;
}

}  // namespace host
