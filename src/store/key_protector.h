#pragma once
// How the local store reaches the protection of its data key. The host
// implements it with the system's per-user protection; tests use a fake.
// Both calls may block on a system service, so the store calls them on its
// worker thread, never on the main thread.

#include <vector>

class KeyProtector {
public:
    virtual ~KeyProtector() = default;
    // Seals the 33-byte key blob for the current user. Throws a
    // std::exception whose text is the host's message when it cannot.
    virtual std::vector<unsigned char> protect(std::vector<unsigned char> blob) = 0;
    // Opens bytes sealed by `protect`; throws with the host's message.
    virtual std::vector<unsigned char> unprotect(std::vector<unsigned char> sealed) = 0;
};
