/*
 * Builds the PowerShell text that checks an installer's signature, escaping the signer subject for
 * each slot, and keeps one process-wide restart flag that, once set, stays set.
 */
#include "host/installer.h"

#include <atomic>

namespace host {

namespace {

// Inside '…' PowerShell knows one escape: a quote is written twice.
std::string singleQuoted(const std::string& text) {
    std::string quoted;
    for (const char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted;
}

// -like reads *, ?, [ and ] as wildcards; a backtick makes each literal.
std::string likeLiteral(const std::string& text) {
    std::string literal;
    for (const char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '`') literal += '`';
        literal += c;
    }
    return literal;
}

}  // namespace

namespace {
std::atomic<bool> restartAfterExit{false};
}  // namespace

void requestRestartAfterExit() {
    restartAfterExit = true;
}

bool restartRequestedAfterExit() {
    return restartAfterExit;
}

std::string signatureScript(const std::string& signerSubject) {
    // CN=A*'B becomes CN=A`*''B here but CN=A*''B in the exact slot, where a backtick would count
    // as text.
    const std::string like = singleQuoted(likeLiteral(signerSubject));
    const std::string exact = singleQuoted(signerSubject);
    // The comma before the wildcard keeps CN=A from matching CN=AB; -eq covers a subject with
    // nothing after it.
    return "$s = Get-AuthenticodeSignature -LiteralPath $env:" + std::string(kInstallerPathVariable) +
           "; if ($s.Status -eq 'Valid' -and ($s.SignerCertificate.Subject -like '" + like +
           ",*' -or $s.SignerCertificate.Subject -eq '" + exact +
           "')) { exit 0 } else { exit 1 }";
}

}  // namespace host
