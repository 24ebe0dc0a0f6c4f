// Key protection with the Windows data protection API, bound to the current
// Windows user (no machine-wide flag) and never showing a prompt.
#include "host/key_protection.h"

#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>

#include <string>

namespace host {

namespace {

// The system's description of `code`, in UTF-8, without the trailing line break.
std::string systemErrorText(DWORD code) {
    // FormatMessageW allocates the text itself here, so it takes the address of this pointer cast
    // to LPWSTR, and the buffer must be released with LocalFree.
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        // System messages usually end in a line break, and the text goes inside a longer error
        // message. Only `length` shrinks, the buffer is not changed: "Denied.\r\n" goes from 9 to
        // 7.
        while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                              buffer[length - 1] == L' ')) {
            --length;
        }
        // The explicit length keeps the terminating zero out of the count, so `size` is exactly
        // the number of UTF-8 bytes to make room for.
        const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0,
                                             nullptr, nullptr);
        if (size > 0) {
            text.resize(static_cast<std::size_t>(size));
            WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), &text[0], size, nullptr,
                                nullptr);
        }
    }
    if (buffer != nullptr) LocalFree(buffer);
    // Covers both an unknown code and a failed conversion, so the caller never gets an empty
    // reason: code 13 would give "error 13".
    if (text.empty()) text = "error " + std::to_string(code);
    return text;
}

[[noreturn]] void failWithLastError() {
    // Read before anything else runs, because the calls made while building the text can overwrite
    // the thread's last error.
    const DWORD code = GetLastError();
    throw HostError("DPAPI: " + systemErrorText(code));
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
