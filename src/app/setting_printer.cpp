#include "app/setting_printer.h"

namespace host {

PrinterTarget printerTarget(const PrinterSetting& setting) {
    if (setting.kind == "system") {
        if (!setting.name || setting.name->empty()) {
            throw PrinterError("No hay ninguna impresora elegida");
        }
        return SystemPrinter{*setting.name};
    }
    if (setting.kind == "network") {
        if (!setting.host || setting.host->empty()) {
            throw PrinterError("No hay ninguna impresora elegida");
        }
        const int port = setting.port.value_or(9100);
        if (port < 0 || port > 65535) throw PrinterError("Puerto de impresora no válido");
        return NetworkPrinter{*setting.host, static_cast<std::uint16_t>(port)};
    }
    throw PrinterError("No hay ninguna impresora elegida");
}

QCoro::Task<void> printToSetting(PrinterSetting setting, QByteArray bytes) {
    if (setting.kind == "none") co_return;
    PrinterTarget target = printerTarget(setting);
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    co_await print_raw(std::move(target), std::move(data));
}

}  // namespace host
