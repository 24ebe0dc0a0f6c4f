#pragma once
// The host of this computer: every command carried out with the system's own
// services.

#include "host/host.h"

namespace host {

class SystemHost : public Host {
public:
    Bytes protectKey(Bytes data) override;
    Bytes unprotectKey(Bytes data) override;

    QCoro::Task<std::vector<PrinterListEntry>> listPrinters() override;
    QCoro::Task<void> printRaw(PrinterTarget target, Bytes data) override;

    std::vector<TpePort> tpePorts() override;
    QCoro::Task<bool> tpePing(TpeRequest request) override;
    QCoro::Task<TpeOutcome> tpePay(TpeRequest request) override;
    void tpeCancel() override;
};

}  // namespace host
