#include "host/terminal.h"

#include <QCoro/QCoroFuture>
#include <QSerialPortInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>
#include <variant>

#include "host/concert.h"
#include "host/serial_link.h"

namespace host {

namespace {

std::atomic<bool> g_busy{false};
std::atomic<bool> g_cancel{false};

std::mutex g_openerMutex;
LinkOpener g_opener;

LinkOpener currentOpener() {
    std::lock_guard lock(g_openerMutex);
    if (g_opener) return g_opener;
    return [](const LineSettings& settings) -> std::unique_ptr<ByteLink> {
        return SerialLink::open(settings);
    };
}

// Threads for the blocking exchanges, apart from Qt's global pool so that a
// payment waiting minutes for the cardholder never holds up other work.
QThreadPool& exchangePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

// Clears the busy flag when the exchange ends, however it ends: in the
// worker, so that the flag stays true exactly as long as the line is in use,
// even if the awaiting command is dropped meanwhile.
struct BusyRelease {
    ~BusyRelease() { g_busy.store(false); }
};

// What a worker hands back: its value, or the text of what stopped it.
template <typename T>
using WorkerResult = std::variant<T, std::string>;

template <typename T, typename F>
QFuture<WorkerResult<T>> runExchange(F work) {
    return QtConcurrent::run(&exchangePool(), [work = std::move(work)]() -> WorkerResult<T> {
        BusyRelease release;
        try {
            return work();
        } catch (const std::exception& e) {
            return std::string(e.what());
        } catch (...) {
            return std::string("error desconocido en el intercambio con el datáfono");
        }
    });
}

// The workers are built outside the coroutines: GCC 12 mishandles lambdas
// that capture a coroutine's parameters.
QFuture<WorkerResult<bool>> startPing(TpeRequest request, LinkOpener opener) {
    return runExchange<bool>([request = std::move(request), opener = std::move(opener)] {
        const SteadyClock clock;
        return concert_ping(request, opener, clock);
    });
}

QFuture<WorkerResult<TpeOutcome>> startPay(TpeRequest request, LinkOpener opener) {
    return runExchange<TpeOutcome>([request = std::move(request), opener = std::move(opener)] {
        const SteadyClock clock;
        return concert_pay(request, g_cancel, opener, clock);
    });
}

}  // namespace

std::atomic<bool>& terminalBusyFlag() {
    return g_busy;
}
std::atomic<bool>& terminalCancelFlag() {
    return g_cancel;
}

void setTerminalLinkOpener(LinkOpener opener) {
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(opener);
}

std::vector<SerialPortEntry> tpe_ports() {
    std::vector<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortFacts facts;
        // The serial library knows vendor and product ids only for USB devices.
        facts.usb = info.hasVendorIdentifier() && info.hasProductIdentifier();
        facts.vendorId = info.vendorIdentifier();
        facts.productId = info.productIdentifier();
        facts.manufacturer = info.manufacturer().trimmed().toStdString();
        facts.product = info.description().trimmed().toStdString();
        ports.push_back(SerialPortEntry{info.portName().toStdString(), portLabel(facts)});
    }
    return ports;
}

QCoro::Task<bool> tpe_ping(TpeRequest request) {
    const LinkOpener opener = currentOpener();
    if (g_busy.exchange(true)) throw TerminalError("busy");
    auto result = co_await startPing(std::move(request), opener);
    if (auto* text = std::get_if<std::string>(&result)) throw TerminalError(*text);
    co_return std::get<bool>(result);
}

QCoro::Task<TpeOutcome> tpe_pay(TpeRequest request) {
    const LinkOpener opener = currentOpener();
    if (g_busy.exchange(true)) co_return TpeOutcome::notSent("busy");
    // A cancellation asked for before this payment does not apply to it.
    g_cancel.store(false);
    auto result = co_await startPay(std::move(request), opener);
    if (auto* text = std::get_if<std::string>(&result)) throw TerminalError(*text);
    co_return std::get<TpeOutcome>(std::move(result));
}

void tpe_cancel() {
    g_cancel.store(true);
}

}  // namespace host
