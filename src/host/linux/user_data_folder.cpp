// The data folder on Linux: Qt's per-user configuration location for the
// application name, which main() sets to the identifier
// (~/.config/es.quelvo.zereraz, or under XDG_CONFIG_HOME).
#include "host/user_data_folder.h"

#include <QStandardPaths>

namespace host {

std::string userDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
}

}  // namespace host
