#pragma once
// The host of this computer: every command carried out with the system's own
// services.

#include <functional>
#include <memory>

#include "host/host.h"
#include "host/installer.h"
#include "host/installer_download.h"
#include "host/update_settings.h"

namespace host {

class PanelWindows;

class SystemHost : public Host {
public:
    SystemHost();
    ~SystemHost() override;

    Bytes protectKey(Bytes data) override;
    Bytes unprotectKey(Bytes data) override;

    QCoro::Task<std::vector<PrinterListEntry>> listPrinters() override;
    QCoro::Task<void> printRaw(PrinterTarget target, Bytes data) override;

    std::vector<SerialPortEntry> tpePorts() override;
    QCoro::Task<bool> tpePing(TpeRequest request) override;
    QCoro::Task<TpeOutcome> tpePay(TpeRequest request) override;
    void tpeCancel() override;

    // The panel window is opened with `windows` (the application's windows;
    // none until set, and then the command fails after its address check).
    void setPanelWindows(PanelWindows* windows) { m_panelWindows = windows; }
    QCoro::Task<void> abrirPanel(std::string url) override;
    // Closes the panel window and removes its pages' data (sign-in, storage,
    // cache) once this computer is no longer the store's device. Main thread.
    void forgetPanelData();

    QCoro::Task<StoreCheckResult> buscarActualizacion() override;
    QCoro::Task<std::string> instalarActualizacion() override;
    QCoro::Task<void> instalarExe(std::string version, ProgressSink progress) override;

    // The update route's pieces: where installers come from (the
    // environment's settings until set), the installer's checks and start,
    // the folder the download goes to (the user's temporary folder), the
    // time-outs, and how the program ends once the installer runs.
    void setUpdateSettings(UpdateSettings settings) { m_updateSettings = std::move(settings); }
    void setInstallerSystem(std::shared_ptr<InstallerSystem> installer) { m_installer = std::move(installer); }
    void setDownloadFolder(std::string folder) { m_downloadFolder = std::move(folder); }
    void setDownloadTimeouts(DownloadTimeouts timeouts) { m_timeouts = timeouts; }
    void setEndProgram(std::function<void()> end) { m_endProgram = std::move(end); }

private:
    PanelWindows* m_panelWindows = nullptr;
    UpdateSettings m_updateSettings;
    std::shared_ptr<InstallerSystem> m_installer;
    std::string m_downloadFolder;
    DownloadTimeouts m_timeouts;
    std::function<void()> m_endProgram;
};

}  // namespace host
