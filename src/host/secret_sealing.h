#pragma once
// Sealing the data key blob with a 32-byte per-user secret (AES-256-GCM, the
// key entropy constant as additional data). This is how the key is protected
// where the system offers a secret store instead of a data protection API: the
// secret lives in the user's keyring, the sealed blob in the database.
//
// Sealed form: one version byte (1), the 12-byte IV, the ciphertext, the
// 16-byte tag.

#include <string_view>
#include <vector>

#include "host/host_error.h"

namespace host {

inline constexpr std::size_t kUserSecretSize = 32;

// The text that starts every refusal of this protection.
inline constexpr const char* kSecretServicePrefix = "Secret Service: ";

// protect_key / unprotect_key over a given secret, with their checks and texts.
std::vector<unsigned char> protectWithSecret(const std::vector<unsigned char>& secret,
                                             const std::vector<unsigned char>& data);
std::vector<unsigned char> unprotectWithSecret(const std::vector<unsigned char>& secret,
                                               const std::vector<unsigned char>& data);

// The raw seal and open, any length, with `associated` as additional data.
std::vector<unsigned char> sealWithSecret(const std::vector<unsigned char>& secret,
                                          const std::vector<unsigned char>& data,
                                          std::string_view associated);
std::vector<unsigned char> openWithSecret(const std::vector<unsigned char>& secret,
                                          const std::vector<unsigned char>& sealed,
                                          std::string_view associated);

}  // namespace host
