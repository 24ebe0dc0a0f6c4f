// The till's Debian package as its own installer. The signature is checked
// before anything else reads the package: only a file signed by the maker's
// key reaches the package manager, which runs elevated.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "host/linux/package_installer.h"
#include "host/update_settings.h"

namespace host {

namespace {

// pkexec's own codes: the authentication dialog dismissed by the user, or no
// authorisation (a wrong password, a user who may not administer the
// computer, no authentication agent running, or pkexec's own error). Only
// the first is the user's choice; the others are failures the owner must
// hear about, not an update they put off.
constexpr int kDialogDismissed = 126;
constexpr int kNotAuthorised = 127;

class PackageInstaller : public InstallerSystem {
public:
    PackageInstaller(std::string key, ProgramRunner run, std::function<void()> restart)
        : m_key(std::move(key)), m_run(std::move(run)), m_restart(std::move(restart)) {}

    bool signatureValid(const std::string& path) override {
        return detachedSignatureValid(path, path + kSignatureSuffix, m_key);
    }

    void start(const std::string& path) override {
        const int code = m_run({"pkexec", "apt-get", "install", "-y", path});
        if (code == kDialogDismissed) throw HostError(kInstallCancelledText);
        if (code == kNotAuthorised) throw HostError("sin permiso de administrador para instalar (pkexec)");
        if (code < 0) throw HostError("no se ha podido pedir permiso de administrador (pkexec)");
        if (code != 0) throw HostError("apt-get no ha instalado el paquete (código " + std::to_string(code) + ")");
        if (m_restart) m_restart();
    }

    std::string fileName(const std::string& version) const override {
        return "quelvo-zereraz_" + version + "_amd64.deb";
    }
    bool detachedSignature() const override { return true; }

private:
    std::string m_key;
    ProgramRunner m_run;
    std::function<void()> m_restart;
};

int runProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return -1;
    QStringList rest;
    for (std::size_t i = 1; i < arguments.size(); ++i) rest << QString::fromStdString(arguments[i]);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromStdString(arguments[0]), rest);
    if (!process.waitForStarted(-1)) return -1;
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

// The package has replaced the program's file. The new version starts once
// this one has let go of its single-instance claim, or it would only wake
// this one up as it ends.
void startNewVersion() {
    requestRestartAfterExit();
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

bool detachedSignatureValid(const std::string& path, const std::string& signaturePath,
                            const std::string& publicKeyPem) {
    if (publicKeyPem.empty()) return false;
    BIO* bio = BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size()));
    if (!bio) return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (!key) return false;

    QFile signatureFile(QString::fromStdString(signaturePath));
    if (!signatureFile.open(QIODevice::ReadOnly) || signatureFile.size() > 16384) return false;
    const QByteArray signature = signatureFile.readAll();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;

    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context) return false;
    const auto* sig = reinterpret_cast<const unsigned char*>(signature.constData());
    const int type = EVP_PKEY_get_base_id(key.get());
    if (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) {
        // These sign the whole message at once.
        const QByteArray data = file.readAll();
        if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
        return EVP_DigestVerify(context.get(), sig, static_cast<size_t>(signature.size()),
                                reinterpret_cast<const unsigned char*>(data.constData()),
                                static_cast<size_t>(data.size())) == 1;
    }
    if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
    char buffer[65536];
    for (;;) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) break;
        if (EVP_DigestVerifyUpdate(context.get(), buffer, static_cast<size_t>(got)) != 1) return false;
    }
    return EVP_DigestVerifyFinal(context.get(), sig, static_cast<size_t>(signature.size())) == 1;
}

std::unique_ptr<InstallerSystem> packageInstaller(std::string publicKeyPem, ProgramRunner run,
                                                  std::function<void()> restart) {
    return std::make_unique<PackageInstaller>(std::move(publicKeyPem), std::move(run), std::move(restart));
}

std::unique_ptr<InstallerSystem> systemInstaller(const std::string&) {
    return packageInstaller(defaultUpdateSettings().publicKeyPem, &runProgram, &startNewVersion);
}

std::unique_ptr<InstallerSystem> installerFor(const UpdateSettings& settings) {
    return packageInstaller(settings.publicKeyPem, &runProgram, &startNewVersion);
}

}  // namespace host
