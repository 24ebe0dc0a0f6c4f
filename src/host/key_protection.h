#pragma once
// Protection of the local data key for the signed-in user of this computer:
// the Windows data protection API on Windows, a secret held by the user's
// Secret Service on Linux. One implementation file per system. Standard C++
// only.

#include <cstddef>
#include <vector>

#include "host/host_error.h"

namespace host {

// The data key (32 bytes) followed by its state byte.
inline constexpr std::size_t kKeyBlobSize = 33;

// Mixed into every seal and required to open it again. It is not a secret
// (the user's system credentials are); it keeps other programs of the same
// user from opening the blob by accident with the default parameters.
inline constexpr char kKeyEntropy[] = "quelvo-zereraz:clave-datos:v1";
inline constexpr std::size_t kKeyEntropySize = sizeof(kKeyEntropy) - 1;
static_assert(kKeyEntropySize == 29);

// The text of a blob of the wrong length.
inline constexpr const char* kInvalidKeyText = "clave no v\xC3\xA1lida";

// Throw HostError: kInvalidKeyText for a wrong length, or the system's refusal.
std::vector<unsigned char> protectKeyBlob(const std::vector<unsigned char>& data);
std::vector<unsigned char> unprotectKeyBlob(const std::vector<unsigned char>& data);

}  // namespace host
