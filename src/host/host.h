#pragma once
// The native host as the rest of the program sees it: one method per host
// command, typed arguments in, typed result out, failures as HostError with
// the command's message text. CommandTable maps command names and JSON onto
// these methods; SystemHost is the real implementation.

#include <vector>

#include "host/host_error.h"

namespace host {

using Bytes = std::vector<unsigned char>;

class Host {
public:
    virtual ~Host() = default;

    // protect_key: seals the 33-byte data key blob for the current user.
    // "clave no válida" for any other length; the system's refusal otherwise.
    virtual Bytes protectKey(Bytes data) = 0;
    // unprotect_key: opens bytes sealed by protectKey; "clave no válida" when
    // what opens is not 33 bytes long.
    virtual Bytes unprotectKey(Bytes data) = 0;
};

}  // namespace host
