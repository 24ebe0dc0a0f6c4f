#pragma once
// The system's per-user folder for the till's data, named by the application
// identifier: on Windows the roaming application-data folder (where an
// installed till keeps its database), on Linux the user's configuration
// folder. Plain standard C++; one implementation per system.

#include <string>

namespace host {

// The folder's path in UTF-8, not created. Empty when the system has no such place.
std::string userDataFolder();

}  // namespace host
