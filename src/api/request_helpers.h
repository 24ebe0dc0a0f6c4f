#pragma once
// What the client's calls share: the options of a request as each call
// builds them, the shaping of a filter into a query, and the reading of an
// answer's fields. For the files that hold the calls only.

#include <initializer_list>
#include <string>

#include "api/client.h"
#include "base/json.h"

namespace api::requests {

Options post(Json body);
Options get(Json query = nullptr);
// Sent for the account itself: without the operator header.
Options account(Options options);
Options timeout(Options options, int ms);

std::string trimmed(const std::string& text);

// A field of an answer that must be a JSON object. A body that is not one
// (empty or not JSON on a success status) fails with an ordinary error.
Json field(const Json& body, const char* name);

bool truthy(const Json& value);

// Query values of a filter object, each only when the filter has it.
Json pickQuery(const Json& filter, std::initializer_list<const char*> names);

// A filter member as trimmed text; other kinds of value are left as they are.
void trimMember(Json& query, const char* name);
void defaultMember(Json& query, const char* name, Json value);
void dropZero(Json& query, const char* name);

Json nullWhenEmpty(const std::string& text);

}  // namespace api::requests
