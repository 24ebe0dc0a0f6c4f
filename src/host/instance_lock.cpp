/*
 * Hashes the scope's bytes without a seed, so equal text gives the same tag in every process.
 */
#include "host/instance_lock.h"

#include <cstdint>
#include <cstdio>

namespace host {

std::string instanceLockTag(const std::string& scope) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : scope) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen digits plus the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace host
