#include "host/system_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <functional>
#include <memory>

#include "host/key_protection.h"
#include "host/panel_address.h"
#include "host/panel_window.h"
#include "host/store_updates.h"
#include "host/terminal.h"

namespace host {

SystemHost::SystemHost()
    : m_updateSettings(updateSettingsFromEnvironment()),
      m_downloadFolder(QDir::tempPath().toStdString()),
      m_endProgram([] {
          // At once, with code 0, so that the installer can replace the files.
          if (QCoreApplication* app = QCoreApplication::instance()) {
              QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
          }
      }) {}

SystemHost::~SystemHost() = default;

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
    // Runs before the window test, so a bad address is reported even when no windows are set.
    checkPanelAddress(url);
    PanelWindows* windows = m_panelWindows;
    if (!windows) throw HostError("la ventana del panel no está disponible");
    // Windows belong to the main thread: a call from elsewhere waits there.
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call from the application's own thread would wait for itself forever, so
    // that case opens the panel directly.
    if (!app || QThread::currentThread() == app->thread()) {
        openPanel(*windows, url);
        co_return;
    }
    std::exception_ptr failure;
    // The caller is blocked until the lambda has run, which keeps its references to url and
    // failure valid.
    QMetaObject::invokeMethod(
        app,
        [windows, &url, &failure] {
            try {
                openPanel(*windows, url);
            } catch (...) {
                // An exception must not escape into Qt's event loop, so it is carried back and
                // rethrown in the calling thread.
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}

void SystemHost::forgetPanelData() {
    if (m_panelWindows) m_panelWindows->forgetWebData();
}

namespace {

// Runs `work` on a worker thread and hands back what it threw there (a
// QFuture would wrap a plain exception and lose its message text). Not a
// coroutine: the callers name the work before awaiting it.
QFuture<std::exception_ptr> onWorker(std::function<void()> work) {
    return QtConcurrent::run([work = std::move(work)]() -> std::exception_ptr {
        try {
            work();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
}

}  // namespace

// The store calls block while they wait, so they run on a worker thread.
QCoro::Task<StoreCheckResult> SystemHost::buscarActualizacion() {
    auto result = std::make_shared<StoreCheckResult>();
    std::function<void()> work = [result] { *result = storeCheck(); };
    const std::exception_ptr failure = co_await onWorker(std::move(work));
    if (failure) std::rethrow_exception(failure);
    co_return *result;
}

QCoro::Task<std::string> SystemHost::instalarActualizacion() {
    auto result = std::make_shared<std::string>();
    std::function<void()> work = [result] { *result = storeInstall(); };
    const std::exception_ptr failure = co_await onWorker(std::move(work));
    if (failure) std::rethrow_exception(failure);
    co_return *result;
}

QCoro::Task<void> SystemHost::instalarExe(std::string version, ProgressSink progress) {
    if (!m_installer) m_installer = installerFor(m_updateSettings);
    if (!progress) progress = [](const InstallProgress&) {};
    // Download, check and start all block: one worker thread for the lot.
    std::function<void()> work = [version, base = m_updateSettings.base, folder = m_downloadFolder,
                                  installer = m_installer, progress, timeouts = m_timeouts] {
        downloadAndStartInstaller(version, base, folder, *installer, progress, timeouts);
    };
    const std::exception_ptr failure = co_await onWorker(std::move(work));
    if (failure) std::rethrow_exception(failure);
    if (m_endProgram) m_endProgram();
}

}  // namespace host
