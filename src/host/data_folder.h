#pragma once
// Where the till keeps its local database: the per-user configuration folder
// named by the application identifier (user_data_folder.h says where it is
// on each system).

#include <QString>

namespace host {

// The folder path, without creating it. Empty when the system has no such place.
QString dataFolderPath();

// Creates the folder when missing and returns it; throws std::runtime_error with
// the reason when it cannot be found or created.
QString ensureDataFolder();

// The database file inside the data folder.
inline constexpr const char* kDatabaseFile = "quelvo-zereraz.db";

}  // namespace host
