// Key protection with the Windows data protection API, bound to the current
// Windows user (no machine-wide flag) and never showing a prompt.
#include "host/key_protection.h"

#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>

#include <string>

#include "host/win/win_text.h"

namespace host {

namespace {

[[noreturn]] void failWithLastError() {
    const DWORD code = GetLastError();
    throw HostError("DPAPI: " + win::systemErrorText(code));
}

// The same entropy must be given to seal and to open, so both directions take it from here;
// changing it makes every blob already sealed impossible to open.
DATA_BLOB entropyBlob() {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(kKeyEntropySize);
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kKeyEntropy));
    return blob;
}

// The blob borrows the vector's memory, so `data` must outlive the call it is passed to. The cast
// only satisfies the non-const field type.
DATA_BLOB inputBlob(const std::vector<unsigned char>& data) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(data.size());
    blob.pbData = const_cast<BYTE*>(data.data());
    return blob;
}

}  // namespace

// The size is checked before sealing, so a key of the wrong length is refused here and not
// discovered when it is opened later.
std::vector<unsigned char> protectKeyBlob(const std::vector<unsigned char>& data) {
    if (data.size() != kKeyBlobSize) throw HostError(kInvalidKeyText);
    DATA_BLOB input = inputBlob(data);
    DATA_BLOB entropy = entropyBlob();
    DATA_BLOB output{};
    if (!CryptProtectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        failWithLastError();
    }
    // The API allocated the output, so it is copied into a vector and then released with
    // LocalFree.
    std::vector<unsigned char> sealed(output.pbData, output.pbData + output.cbData);
    LocalFree(output.pbData);
    return sealed;
}

std::vector<unsigned char> unprotectKeyBlob(const std::vector<unsigned char>& data) {
    DATA_BLOB input = inputBlob(data);
    DATA_BLOB entropy = entropyBlob();
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        failWithLastError();
    }
    std::vector<unsigned char> blob(output.pbData, output.pbData + output.cbData);
    // The opened blob is the data key: wipe the system's copy before freeing it.
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    // Opening successfully proves only that this user sealed the data with this entropy, not that
    // it has a key's length. The check comes after the system's copy is wiped and freed, so a
    // refusal leaves neither behind.
    if (blob.size() != kKeyBlobSize) throw HostError(kInvalidKeyText);
    return blob;
}

}  // namespace host
