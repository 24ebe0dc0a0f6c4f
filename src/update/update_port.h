#pragma once
// What the update banner needs from the outside: the store's answer, the
// download location's manifest, and the two ways of installing. The program
// hands the host's commands over; tests hand a stand-in.

#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace update {

struct StoreCheck {
    bool store = false;
    bool disponible = false;
    bool obligatoria = false;
};

// One "actualizacion-exe" payload.
struct Progress {
    std::string fase;  // "descargando", "comprobando" or "instalando"
    std::int64_t descargado = 0;
    std::optional<std::int64_t> total;
};

class UpdatePort {
public:
    virtual ~UpdatePort() = default;
    // buscar_actualizacion; throws on failure.
    virtual QCoro::Task<StoreCheck> checkStore() = 0;
    // The manifest's version when it is newer than the running program.
    // Never throws: an unreachable or unreadable manifest gives nothing.
    virtual QCoro::Task<std::optional<std::string>> latestVersion() = 0;
    // instalar_actualizacion: its answer text; throws on failure.
    virtual QCoro::Task<std::string> installFromStore() = 0;
    // instalar_exe: `onProgress` receives each payload on the calling thread
    // while the call runs. Throws with the host's text on failure.
    virtual QCoro::Task<void> installVersion(std::string version,
                                             std::function<void(const Progress&)> onProgress) = 0;
};

}  // namespace update
