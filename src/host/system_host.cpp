#include "host/system_host.h"

#include "host/key_protection.h"

namespace host {

Bytes SystemHost::protectKey(Bytes data) {
    return protectKeyBlob(data);
}

Bytes SystemHost::unprotectKey(Bytes data) {
    return unprotectKeyBlob(data);
}

}  // namespace host
