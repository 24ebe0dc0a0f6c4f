#include "host/system_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

#include "host/key_protection.h"
#include "host/panel_address.h"
#include "host/panel_window.h"
#include "host/terminal.h"

namespace host {

Bytes SystemHost::protectKey(Bytes data) {
    return protectKeyBlob(data);
}

Bytes SystemHost::unprotectKey(Bytes data) {
    return unprotectKeyBlob(data);
}

// The printer and terminal functions already run their blocking part on
// worker threads of their own; these forward to them.
QCoro::Task<std::vector<PrinterListEntry>> SystemHost::listPrinters() {
    return list_printers();
}

QCoro::Task<void> SystemHost::printRaw(PrinterTarget target, Bytes data) {
    return print_raw(std::move(target), std::move(data));
}

std::vector<SerialPortEntry> SystemHost::tpePorts() {
    return tpe_ports();
}

QCoro::Task<bool> SystemHost::tpePing(TpeRequest request) {
    return tpe_ping(std::move(request));
}

QCoro::Task<TpeOutcome> SystemHost::tpePay(TpeRequest request) {
    return tpe_pay(std::move(request));
}

void SystemHost::tpeCancel() {
    tpe_cancel();
}

QCoro::Task<void> SystemHost::abrirPanel(std::string url) {
    checkPanelAddress(url);
    PanelWindows* windows = m_panelWindows;
    if (!windows) throw HostError("la ventana del panel no está disponible");
    // Windows belong to the main thread: a call from elsewhere waits there.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        openPanel(*windows, url);
        co_return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [windows, &url, &failure] {
            try {
                openPanel(*windows, url);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}

void SystemHost::forgetPanelData() {
    if (m_panelWindows) m_panelWindows->forgetWebData();
}

}  // namespace host
