#pragma once
// The checks the back-office calls share: a caller's level in an area of the
// store, refused as the platform refuses it, and the case-blind matching of
// their searches.

#include <string>

namespace demo {

class App;
struct Caller;

// Refuses a caller whose level in `area` is below `level` ("view", "edit",
// "manage"); the owner passes every check.
void requireLevel(App& app, const Caller& caller, const std::string& area, const std::string& level,
                  const std::string& refusal = "No tienes permiso para esto");

// `text` with its ASCII letters in lower case, for searches.
std::string lowered(std::string text);

}  // namespace demo
