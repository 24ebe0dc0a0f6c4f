#include "host/printer.h"

#include <QCoro/QCoroFuture>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>

namespace host {

namespace {

constexpr int kConnectTimeoutMs = 4000;
constexpr int kSendTimeoutMs = 15000;

// Print jobs get a pool of their own: a printer that stalls for its whole
// send time-out must not hold up the threads other blocking work relies on,
// and jobs for different printers must not wait for each other.
QThreadPool& printPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

struct Done {};

}  // namespace

void printNetwork(const std::string& hostText, std::uint16_t port,
                  const std::vector<std::uint8_t>& data) {
    const QString host = QString::fromStdString(hostText).trimmed();
    const std::string where = host.toStdString() + ":" + std::to_string(port);

    // An address literal is taken as it is; anything else is looked up, and
    // only the first address is tried.
    QHostAddress address;
    if (!address.setAddress(host)) {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.error() != QHostInfo::NoError) {
            throw PrinterError("No se encuentra la impresora " + host.toStdString() + ": " +
                               info.errorString().toStdString());
        }
        if (info.addresses().isEmpty())
            throw PrinterError("No se encuentra la impresora " + host.toStdString());
        address = info.addresses().constFirst();
    }

    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        const std::string error = socket.error() == QAbstractSocket::SocketTimeoutError
                                      ? std::string("connection timed out")
                                      : socket.errorString().toStdString();
        throw PrinterError("La impresora " + where + " no responde: " + error);
    }

    const auto failed = [&](const std::string& error) {
        socket.abort();
        return PrinterError("No se ha podido imprimir en " + where + ": " + error);
    };
    if (!data.empty()) {
        const qint64 accepted = socket.write(reinterpret_cast<const char*>(data.data()),
                                             static_cast<qint64>(data.size()));
        if (accepted < 0) throw failed(socket.errorString().toStdString());
        if (accepted != static_cast<qint64>(data.size()))
            throw failed("failed to write whole buffer");
        // Every wait must see some progress within the send time-out.
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(kSendTimeoutMs))
                throw failed(socket.errorString().toStdString());
        }
    }
    // Nothing is read back from the printer.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(kSendTimeoutMs);
}

void printRawBlocking(const PrinterTarget& target, const std::vector<std::uint8_t>& data) {
    if (const auto* system = std::get_if<SystemPrinter>(&target)) {
        printSystem(system->name, data);
    } else {
        const auto& network = std::get<NetworkPrinter>(target);
        printNetwork(network.host, network.port, data);
    }
}

namespace {

// The worker side of the commands: plain functions (no lambdas inside the
// coroutines, which GCC 12 miscompiles when they capture coroutine
// parameters) that hand back the value or the failure.
QFuture<Outcome<std::vector<PrinterListEntry>>> startListing() {
    return QtConcurrent::run(&printPool(), [] {
        Outcome<std::vector<PrinterListEntry>> result;
        try {
            result.value = listSystemPrinters();
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
}

QFuture<Outcome<Done>> startPrinting(PrinterTarget target, std::vector<std::uint8_t> data) {
    return QtConcurrent::run(&printPool(), [target = std::move(target), data = std::move(data)] {
        Outcome<Done> result;
        try {
            printRawBlocking(target, data);
            result.value = Done{};
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
}

}  // namespace

QCoro::Task<std::vector<PrinterListEntry>> list_printers() {
    auto outcome = co_await startListing();
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

QCoro::Task<void> print_raw(PrinterTarget target, std::vector<std::uint8_t> data) {
    auto outcome = co_await startPrinting(std::move(target), std::move(data));
    if (outcome.error) std::rethrow_exception(outcome.error);
}

void to_json(Json& json, const PrinterTarget& target) {
    if (const auto* system = std::get_if<SystemPrinter>(&target)) {
        json = Json{{"kind", "system"}, {"name", system->name}};
    } else {
        const auto& network = std::get<NetworkPrinter>(target);
        json = Json{{"kind", "network"}, {"host", network.host}, {"port", network.port}};
    }
}

void from_json(const Json& json, PrinterTarget& target) {
    const std::string kind = json.at("kind").get<std::string>();
    if (kind == "system") {
        target = SystemPrinter{json.at("name").get<std::string>()};
    } else if (kind == "network") {
        const Json& port = json.at("port");
        // A port must be a whole number that fits 16 bits; nlohmann would
        // otherwise truncate 70000 into another port silently.
        if (!port.is_number_integer() || port.get<long long>() < 0 ||
            port.get<long long>() > 65535) {
            throw std::invalid_argument("port: expected a whole number from 0 to 65535");
        }
        target = NetworkPrinter{json.at("host").get<std::string>(),
                                static_cast<std::uint16_t>(port.get<long long>())};
    } else {
        throw std::invalid_argument("kind: expected \"system\" or \"network\"");
    }
}

void to_json(Json& json, const PrinterListEntry& entry) {
    json = Json{{"name", entry.name}};
}

void from_json(const Json& json, PrinterListEntry& entry) {
    entry.name = json.at("name").get<std::string>();
}

}  // namespace host
