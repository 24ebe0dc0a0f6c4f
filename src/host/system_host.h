#pragma once
// The host of this computer: every command carried out with the system's own
// services.

#include "host/host.h"

namespace host {

class SystemHost : public Host {
public:
    Bytes protectKey(Bytes data) override;
    Bytes unprotectKey(Bytes data) override;
};

}  // namespace host
