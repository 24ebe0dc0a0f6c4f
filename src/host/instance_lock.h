#pragma once
// The lock that makes one till run per user and data folder: taken by the
// first process and held for its life; the system drops it when the process
// ends, even by a crash, so a stale lock never blocks a start. Plain standard
// C++; one implementation per system (a named mutex on Windows, an flock on
// Linux).

#include <memory>
#include <string>

namespace host {

class InstanceLock {
public:
    virtual ~InstanceLock() = default;

    // The lock for `scope` (the data folder's path): held by the caller when
    // returned, nullptr when another process (or another holder in this one)
    // has it. Throws HostError when the system cannot make the lock at all.
    static std::unique_ptr<InstanceLock> acquire(const std::string& scope);

protected:
    InstanceLock() = default;
};

// A short, stable name for `scope` that is safe in a system object's name:
// 16 lower-case hexadecimal digits of its FNV-1a hash.
std::string instanceLockTag(const std::string& scope);

}  // namespace host
