// Linux installs the till from its package: there is no installer to check
// or start, and both calls refuse.
#include "host/installer.h"

namespace host {

namespace {

class NoInstaller : public InstallerSystem {
public:
    bool signatureValid(const std::string&) override { return false; }
    void start(const std::string&) override {
        throw HostError("este sistema no instala la caja con un instalador");
    }
};

}  // namespace

std::unique_ptr<InstallerSystem> systemInstaller(const std::string&) {
    return std::make_unique<NoInstaller>();
}

}  // namespace host
