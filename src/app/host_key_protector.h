#pragma once
// The local store's key protection carried out by the host's protect_key and
// unprotect_key.

#include "store/key_protector.h"
#include "host/host.h"

namespace host {

class HostKeyProtector : public KeyProtector {
public:
    explicit HostKeyProtector(Host& host) : m_host(host) {}
    std::vector<unsigned char> protect(std::vector<unsigned char> blob) override {
        return m_host.protectKey(std::move(blob));
    }
    std::vector<unsigned char> unprotect(std::vector<unsigned char> sealed) override {
        return m_host.unprotectKey(std::move(sealed));
    }

private:
    Host& m_host;
};

}  // namespace host
