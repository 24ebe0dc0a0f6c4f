// Installed printers on Windows: the print spooler, fed in raw mode so that
// the bytes reach the printer unchanged. Plain Win32 and standard C++.

#include "host/printer_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winspool.h>

#include "host/win/win_text.h"

namespace host {

namespace {

const char* const kListError = "No se han podido leer las impresoras de Windows";

}  // namespace

std::vector<PrinterListEntry> listSystemPrinters() {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD returned = 0;
    // The first call only asks for the size of the list.
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &returned);
    if (needed == 0) return {};

    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
        throw PrinterError(kListError);
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    std::vector<PrinterListEntry> printers;
    printers.reserve(returned);
    for (DWORD i = 0; i < returned; ++i) {
        if (!info[i].pPrinterName) continue;
        printers.push_back({win::toUtf8(info[i].pPrinterName)});
    }
    return printers;
}

void printSystem(const std::string& name, const std::vector<std::uint8_t>& data) {
    const std::string notFound = "No se encuentra la impresora «" + name + "» en Windows";
    // An empty name would open the print server itself, not a printer.
    if (name.empty()) throw PrinterError(notFound);
    std::wstring wideName = win::toWide(name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(wideName.data(), &printer, nullptr)) throw PrinterError(notFound);

    std::wstring docName = win::toWide(kPrintJobName);
    std::wstring dataType = L"RAW";
    DOC_INFO_1W doc{};
    doc.pDocName = docName.data();
    doc.pOutputFile = nullptr;
    doc.pDatatype = dataType.data();
    if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
        ClosePrinter(printer);
        throw PrinterError("La impresora «" + name + "» no acepta el tique");
    }

    StartPagePrinter(printer);
    DWORD written = 0;
    const BOOL ok = WritePrinter(printer, const_cast<std::uint8_t*>(data.data()),
                                 static_cast<DWORD>(data.size()), &written);
    // The page, the document and the printer are closed whatever the write gave.
    EndPagePrinter(printer);
    EndDocPrinter(printer);
    ClosePrinter(printer);
    if (!ok || written != static_cast<DWORD>(data.size())) {
        throw PrinterError("No se ha podido imprimir en «" + name + "»");
    }
}

}  // namespace host
