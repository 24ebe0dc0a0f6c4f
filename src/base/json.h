#pragma once
// The JSON type of the program. Records keep their fields in the order they were
// written or received, which matters for records sent to the server and for
// values stored "as received".

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
