#pragma once
// The checks the back-office calls share: a caller's level in an area of the
// store, refused as the platform refuses it, the test switches answering on
// loopback only, and the case-blind matching of their searches.

#include <string>

namespace demo {

class App;
struct Caller;
struct Request;

// Refuses a caller whose level in `area` is below `level` ("view", "edit",
// "manage"); the owner passes every check.
void requireLevel(App& app, const Caller& caller, const std::string& area, const std::string& level,
                  const std::string& refusal = "No tienes permiso para esto");

// Refuses a test switch (an "/__admin/" call) asked from another computer.
void requireLoopback(const Request& req);

// `text` with its ASCII letters in lower case, for searches.
std::string lowered(std::string text);

}  // namespace demo
