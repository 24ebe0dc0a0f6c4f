/*
 * Builds a JSON target from a printer setting, has targetArgument turn it into a PrinterTarget,
 * and awaits print_raw with the bytes.
 */
#include "app/setting_printer.h"

#include "host/command_table.h"

namespace host {

Json printerTarget(const PrinterSetting& setting) {
    Json target{{"kind", setting.kind}};
    // Any other kind yields a target holding only "kind"; a missing name or host becomes empty
    // text.
    if (setting.kind == "system") {
        target["name"] = setting.name.value_or(std::string());
    } else if (setting.kind == "network") {
        target["host"] = setting.host.value_or(std::string());
        target["port"] = setting.port.value_or(9100);
    }
    return target;
}

QCoro::Task<void> printToSetting(PrinterSetting setting, QByteArray bytes) {
    if (setting.kind == "none") co_return;
    PrinterTarget target = targetArgument(Json{{"target", printerTarget(setting)}}, "print_raw");
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    co_await print_raw(std::move(target), std::move(data));
}

}  // namespace host
