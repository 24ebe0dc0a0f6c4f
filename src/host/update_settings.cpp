#include "host/update_settings.h"

#include <QFile>
#include <QtGlobal>

#include "host/installer.h"

namespace host {

namespace {

constexpr const char* kDefaultBase = "https://descargas.quelvo.com/descargas";

// The maker's package-signing public key (Ed25519). Only the public half
// lives here; the private half never leaves the maker's build machine.
constexpr const char* kMakerPublicKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAMHmrE61I6zJxeu8nUSwwcdGJNoKC0GmT8OG7skr7WJo=\n"
    "-----END PUBLIC KEY-----\n";

}  // namespace

UpdateSettings defaultUpdateSettings() {
    return UpdateSettings{kDefaultBase, kMakerPublicKey, kSignerSubject};
}

UpdateSettings updateSettingsFromEnvironment() {
    UpdateSettings settings = defaultUpdateSettings();
    const QByteArray base = qgetenv("QUELVO_UPDATE_URL");
    if (!base.isEmpty()) settings.base = base.toStdString();
    const QByteArray keyPath = qgetenv("QUELVO_UPDATE_KEY");
    if (!keyPath.isEmpty()) {
        QFile file(QString::fromLocal8Bit(keyPath));
        settings.publicKeyPem =
            file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    return settings;
}

}  // namespace host
