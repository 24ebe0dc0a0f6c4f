#pragma once
// Register sessions: the copy of the register's open session kept in the local
// store ("app:session"), so that the till can sell after a restart without a
// connection, and the ordering of its updates.
//
// Reads of the session from the server can be overtaken by an open or a close
// of this run. Each open and close advances a generation; a read notes the
// generation when it starts and writes its answer only if no open or close
// happened meanwhile and the device still belongs to the same register.

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "store/store.h"

namespace sessions {

inline constexpr const char* kSessionKey = "app:session";
inline constexpr const char* kRegisterKey = "app:register";

// The engine's in-memory counter of session updates, starting at 0.
class Generations {
public:
    int current() const { return m_current; }
    // Advances the counter and gives the new generation.
    int advance() { return ++m_current; }

private:
    int m_current = 0;
};

// In the store's exclusive section: writes `session` (null clears it) to
// "app:session" only if `generation` is still the current one and the stored
// "app:register" still has `registerId`; gives whether it wrote.
QCoro::Task<bool> guardedWrite(std::shared_ptr<Store> store,
                               std::shared_ptr<const Generations> generations,
                               std::string registerId, Json session, int generation);

// The open session id of the register `registerId` in the server's list of
// registers, or nullopt when the register is closed or not listed.
std::optional<std::string> openSessionId(const Json& registers, const std::string& registerId);

// The difference (counted minus expected) of a closed session; 0 when absent.
double closedDifference(const Json& closed);

}  // namespace sessions
