// Installed printers on Windows: the print spooler, fed in raw mode so that
// the bytes reach the printer unchanged. Plain Win32 and standard C++.

#include "host/printer_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winspool.h>

namespace host {

namespace {

std::wstring toWide(const std::string& text) {
    // MultiByteToWideChar treats a zero length as an error, so empty text is answered without
    // calling it.
    if (text.empty()) return std::wstring();
    // With an explicit length the size excludes a terminating zero; the wstring supplies its own,
    // which the calls taking a plain pointer rely on.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string toUtf8(const wchar_t* wide) {
    // A length of -1 means "up to the terminating zero", which is then counted too: "Caja" gives 5
    // and is cut to 4 below. So 1 is an empty name and 0 a failed conversion.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size - 1));  // drop the terminating zero
    return text;
}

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
    // If the list grows between the two calls the buffer is too small, and this call fails and
    // throws.
    if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
        throw PrinterError(kListError);
    }
    // The names lie in the same buffer as the records and the records point to them, so the buffer
    // must live until each name is copied. `returned`, not the buffer's size, gives the number of
    // records.
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    std::vector<PrinterListEntry> printers;
    printers.reserve(returned);
    for (DWORD i = 0; i < returned; ++i) {
        if (!info[i].pPrinterName) continue;
        printers.push_back({toUtf8(info[i].pPrinterName)});
    }
    return printers;
}

// Sends the bytes as one document of one page. Each failure after the printer is opened closes the
// handle before throwing, since nothing else releases it.
void printSystem(const std::string& name, const std::vector<std::uint8_t>& data) {
    std::wstring wideName = toWide(name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(wideName.data(), &printer, nullptr)) {
        throw PrinterError("No se encuentra la impresora «" + name + "» en Windows");
    }

    // The document record takes non-const pointers, so both texts are kept in local strings that
    // outlive the call.
    std::wstring docName = toWide(kPrintJobName);
    std::wstring dataType = L"RAW";
    DOC_INFO_1W doc{};
    doc.pDocName = docName.data();
    doc.pOutputFile = nullptr;
    doc.pDatatype = dataType.data();
    // The result is the job's number, so 0 is the failure value.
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
    // A write can succeed and still take fewer bytes than given: 300 of 500 counts as a failure,
    // although the printer may already have received those 300.
    if (!ok || written != static_cast<DWORD>(data.size())) {
        throw PrinterError("No se ha podido imprimir en «" + name + "»");
    }
}

}  // namespace host
