#pragma once
// A key protection for tests that behaves like the system's: what it seals for
// one "user" opens only for that user, and either call can be made to refuse.
// Safe to call from the store's worker thread.

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

#include "store/key_protector.h"

namespace test {

class FakeKeyProtector : public KeyProtector {
public:
    explicit FakeKeyProtector(unsigned char user = 0x5A) : m_user(user) {}

    std::vector<unsigned char> protect(std::vector<unsigned char> blob) override {
        ++protectCalls;
        if (beforeProtect) beforeProtect();
        if (refuseProtect) throw std::runtime_error("DPAPI: protection refused");
        std::vector<unsigned char> sealed{'F', 'K', m_user};
        for (unsigned char byte : blob) sealed.push_back(byte ^ m_user);
        return sealed;
    }

    std::vector<unsigned char> unprotect(std::vector<unsigned char> sealed) override {
        ++unprotectCalls;
        if (refuseUnprotect || sealed.size() < 3 || sealed[0] != 'F' || sealed[1] != 'K' || sealed[2] != m_user) {
            throw std::runtime_error("DPAPI: the data is invalid");
        }
        std::vector<unsigned char> blob;
        for (std::size_t i = 3; i < sealed.size(); ++i) blob.push_back(sealed[i] ^ m_user);
        return blob;
    }

    std::atomic<bool> refuseProtect{false};
    std::atomic<bool> refuseUnprotect{false};
    std::atomic<int> protectCalls{0};
    std::atomic<int> unprotectCalls{0};
    // Runs inside protect(), on the worker, before sealing (set before use).
    std::function<void()> beforeProtect;

private:
    unsigned char m_user;
};

}  // namespace test
