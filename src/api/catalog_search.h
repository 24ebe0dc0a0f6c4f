#pragma once
// The till's catalogue search with a time-out of its own, for a search whose
// answer is only nice to have and that must not keep the cashier waiting for
// the client's usual time-out. Client::search is this with the usual one.

#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "api/client.h"
#include "base/json.h"

namespace api {

// The `items` of the register's catalogue search for `text`, at most `limit`;
// a server that has not answered within `timeoutMs` fails as a lost connection.
QCoro::Task<Json> searchCatalog(Client& client, std::string registerId, std::string text, int limit,
                                std::optional<int> timeoutMs);

}  // namespace api
