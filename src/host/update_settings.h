#pragma once
// Where installers come from and whom they must be signed by. Built-in values
// serve a till in a shop; the demo and the tests put their own loopback
// server and test key in the environment (QUELVO_UPDATE_URL, and
// QUELVO_UPDATE_KEY naming a PEM file of the public key).

#include <string>

namespace host {

struct UpdateSettings {
    // The maker's download location; the manifest and the installers lie
    // directly under it. https://, or http:// on this computer only.
    std::string base;
    // PEM of the maker's public key: checks the detached signature of a
    // Linux package.
    std::string publicKeyPem;
    // The subject of the maker's code-signing certificate (Windows).
    std::string signerSubject;
};

UpdateSettings defaultUpdateSettings();
// The defaults with the environment's overrides; an unreadable key file
// leaves no key, so that nothing can pass the check.
UpdateSettings updateSettingsFromEnvironment();

}  // namespace host
