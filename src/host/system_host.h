#pragma once
// The host of this computer: every command carried out with the system's own
// services.

#include "host/host.h"

namespace host {

class PanelWindows;

class SystemHost : public Host {
public:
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

private:
    PanelWindows* m_panelWindows = nullptr;
};

}  // namespace host
